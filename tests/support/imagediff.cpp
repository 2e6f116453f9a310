// SPDX-License-Identifier: MIT
#include "imagediff.h"

// Compares raw 32-bit words from the top left, row by row, so both images must have a 32-bit
// format. A difference in the top byte alone counts too.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (la[x] != lb[x])
                return QStringLiteral("pixel %1,%2: %3 != %4").arg(x).arg(y)
                    .arg(la[x], 8, 16, QLatin1Char('0')).arg(lb[x], 8, 16, QLatin1Char('0'));
        }
    }
    return QString();
}
