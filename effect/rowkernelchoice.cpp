// SPDX-License-Identifier: MIT
#include "rowkernelchoice.h"

#include "wavetables.h"

#include <atomic>

namespace {

const int kNone = -1;

// Set by select(); until then the processor's best kernel is used.
std::atomic<int> s_selected{ kNone };

#ifdef LUMIVANE_HAS_X86_VECTOR_KERNELS
// Whether the split sine of the AVX-512 float kernel stays within its
// bound for the tables this build makes: checked once, on every index.
bool sineSplitFits()
{
    static const bool fits = [] {
        const WaveTables tables;
        return RowKernels::sineSplitFits(tables.sinTable(), tables.cosTable());
    }();
    return fits;
}
#endif

bool processorRuns(RowKernelChoice::Id id)
{
#ifdef LUMIVANE_HAS_X86_VECTOR_KERNELS
    // Also tells whether the system saves the vector registers: the
    // builtins check XGETBV as well as CPUID.
    __builtin_cpu_init();
    switch (id) {
    case RowKernelChoice::Scalar:
        return true;
    case RowKernelChoice::Avx2:
        return __builtin_cpu_supports("avx2");
    case RowKernelChoice::Avx2Float:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case RowKernelChoice::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    case RowKernelChoice::Avx512Float:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && sineSplitFits();
    }
    return false;
#else
    return id == RowKernelChoice::Scalar;
#endif
}

RowKernelChoice::Id best()
{
    static const RowKernelChoice::Id id = [] {
        const QVector<RowKernelChoice::Id> kernels = RowKernelChoice::available();
        return kernels.last();
    }();
    return id;
}

} // namespace

QVector<RowKernelChoice::Id> RowKernelChoice::available()
{
    QVector<Id> kernels;
    for (Id id : { Scalar, Avx2, Avx2Float, Avx512, Avx512Float }) {
        if (processorRuns(id))
            kernels.append(id);
    }
    return kernels;
}

bool RowKernelChoice::select(Id id)
{
    if (!processorRuns(id))
        return false;
    s_selected.store(id, std::memory_order_relaxed);
    return true;
}

RowKernelChoice::Id RowKernelChoice::selected()
{
    const int id = s_selected.load(std::memory_order_relaxed);
    return id == kNone ? best() : Id(id);
}

QString RowKernelChoice::name(Id id)
{
    switch (id) {
    case Scalar:
        return QStringLiteral("scalar");
    case Avx2:
        return QStringLiteral("avx2");
    case Avx2Float:
        return QStringLiteral("avx2-float");
    case Avx512:
        return QStringLiteral("avx512");
    case Avx512Float:
        return QStringLiteral("avx512-float");
    }
    return QString();
}

bool RowKernelChoice::fromName(const QString &text, Id *id)
{
    for (Id candidate : { Scalar, Avx2, Avx2Float, Avx512, Avx512Float }) {
        if (text == name(candidate)) {
            *id = candidate;
            return true;
        }
    }
    return false;
}

RowKernels::RenderFunction RowKernelChoice::render(Id id)
{
    switch (id) {
#ifdef LUMIVANE_HAS_X86_VECTOR_KERNELS
    case Avx2:
        return RowKernels::renderAvx2;
    case Avx2Float:
        return RowKernels::renderAvx2Float;
    case Avx512:
        return RowKernels::renderAvx512;
    case Avx512Float:
        return RowKernels::renderAvx512Float;
#endif
    default:
        return RowKernels::renderScalar;
    }
}

RowKernels::SpreadFunction RowKernelChoice::spread(Id id)
{
    switch (id) {
#ifdef LUMIVANE_HAS_X86_VECTOR_KERNELS
    case Avx2:
    case Avx2Float:
        return RowKernels::spreadAvx2;
    case Avx512:
    case Avx512Float:
        return RowKernels::spreadAvx512;
#endif
    default:
        return RowKernels::spreadScalar;
    }
}

RowKernels::FinishFunction RowKernelChoice::finish(Id id)
{
    switch (id) {
#ifdef LUMIVANE_HAS_X86_VECTOR_KERNELS
    case Avx2:
    case Avx2Float:
    case Avx512:
    case Avx512Float:
        return RowKernels::finishStreaming;
#endif
    default:
        return RowKernels::finishScalar;
    }
}
