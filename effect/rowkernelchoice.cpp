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

bool always()
{
    return true;
}

#ifdef LUMIVANE_HAS_X86_VECTOR_KERNELS
// Also tell whether the system saves the vector registers: the builtins
// check XGETBV as well as CPUID.
bool hasAvx2()
{
    return __builtin_cpu_supports("avx2");
}

bool hasAvx2Fma()
{
    return hasAvx2() && __builtin_cpu_supports("fma");
}

bool hasAvx512()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}

bool hasAvx512SineSplit()
{
    return hasAvx512() && sineSplitFits();
}

// The vector kernels and their processor tests exist on x86 builds only.
#define LUMIVANE_X86(what) what
#else
#define LUMIVANE_X86(what) nullptr
#endif

// One kernel: its name, its functions and whether the processor runs it.
// A missing function is the scalar one; a missing test means never.
struct Entry
{
    RowKernelChoice::Id id;
    const char *name;
    RowKernels::RenderFunction render;
    RowKernels::SpreadFunction spread;
    RowKernels::FinishFunction finish;
    bool (*runs)();
};

using namespace RowKernels;

// In the order of the ids: the plain kernel first, the fastest last.
constexpr Entry kEntries[] = {
    { RowKernelChoice::Scalar, "scalar", renderScalar, spreadScalar, finishScalar, always },
    { RowKernelChoice::Avx2, "avx2", LUMIVANE_X86(renderAvx2), LUMIVANE_X86(spreadAvx2),
      LUMIVANE_X86(finishStreaming), LUMIVANE_X86(hasAvx2) },
    { RowKernelChoice::Avx2Float, "avx2-float", LUMIVANE_X86(renderAvx2Float), LUMIVANE_X86(spreadAvx2),
      LUMIVANE_X86(finishStreaming), LUMIVANE_X86(hasAvx2Fma) },
    { RowKernelChoice::Avx512, "avx512", LUMIVANE_X86(renderAvx512), LUMIVANE_X86(spreadAvx512),
      LUMIVANE_X86(finishStreaming), LUMIVANE_X86(hasAvx512) },
    { RowKernelChoice::Avx512Float, "avx512-float", LUMIVANE_X86(renderAvx512Float),
      LUMIVANE_X86(spreadAvx512), LUMIVANE_X86(finishStreaming), LUMIVANE_X86(hasAvx512SineSplit) },
};
#undef LUMIVANE_X86

constexpr bool inIdOrder()
{
    for (int i = 0; i < int(sizeof kEntries / sizeof kEntries[0]); ++i) {
        if (kEntries[i].id != i)
            return false;
    }
    return true;
}
static_assert(inIdOrder(), "kEntries[id] is the entry of id");

// The entry of id; null for a value no kernel has.
const Entry *entry(RowKernelChoice::Id id)
{
    const int i = id;
    return i >= 0 && i < int(sizeof kEntries / sizeof kEntries[0]) ? &kEntries[i] : nullptr;
}

bool processorRuns(RowKernelChoice::Id id)
{
    const Entry *e = entry(id);
    if (!e || !e->runs)
        return false;
#ifdef LUMIVANE_HAS_X86_VECTOR_KERNELS
    __builtin_cpu_init();
#endif
    return e->runs();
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
    for (const Entry &e : kEntries) {
        if (processorRuns(e.id))
            kernels.append(e.id);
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
    const Entry *e = entry(id);
    return e ? QString::fromLatin1(e->name) : QString();
}

bool RowKernelChoice::fromName(const QString &text, Id *id)
{
    for (const Entry &e : kEntries) {
        if (text == QLatin1String(e.name)) {
            *id = e.id;
            return true;
        }
    }
    return false;
}

RowKernels::RenderFunction RowKernelChoice::render(Id id)
{
    const Entry *e = entry(id);
    return e && e->render ? e->render : RowKernels::renderScalar;
}

RowKernels::SpreadFunction RowKernelChoice::spread(Id id)
{
    const Entry *e = entry(id);
    return e && e->spread ? e->spread : RowKernels::spreadScalar;
}

RowKernels::FinishFunction RowKernelChoice::finish(Id id)
{
    const Entry *e = entry(id);
    return e && e->finish ? e->finish : RowKernels::finishScalar;
}
