// SPDX-License-Identifier: MIT
#pragma once

#include "rowkernels.h"

#include <QString>
#include <QVector>

// The row kernels this processor can run and the one the renderers use.
// The choice is made once, at the first use, from what the processor
// reports: the fastest kernel it can run. The plain scalar kernel runs
// everywhere and is what a non-x86 build has. Tests and the benchmark may
// select another kernel the processor can run.
class RowKernelChoice
{
public:
    enum Id { Scalar, Avx2, Avx2Float, Avx512, Avx512Float };

    // The kernels this processor can run, the plain one first.
    static QVector<Id> available();
    // Makes every renderer of the process use the kernel from its next
    // frame on; false, and nothing changed, where the processor can't run it.
    static bool select(Id id);
    static Id selected();
    static QString name(Id id);
    // The kernel of that name; false when there is none.
    static bool fromName(const QString &name, Id *id);

    static RowKernels::RenderFunction render(Id id);
    static RowKernels::SpreadFunction spread(Id id);
    static RowKernels::FinishFunction finish(Id id);
    // Whether the kernel computes the ring wave's angle in 32 bits, so that
    // rows whose angles don't fit have to take the scalar path.
    static bool truncatesTo32Bits(Id id) { return id != Scalar; }
};
