// SPDX-License-Identifier: MIT
#include "overlaytext.h"

// Builds the overlay's lines as pairs of baseline and text. Fixed baselines hold the processor,
// threads, size and timing, while the optional key legend counts its baselines up from the image's
// bottom edge. At least one frame must have been counted, since the timing divides by iFrames.
QVector<OverlayText::Line> OverlayText::lines(const Statistics &_statistics)
{
    QString threads;
    switch (_statistics.iThreadMode) {
    case 0:
        threads = QStringLiteral("Using main thread");
        break;
    case 1:
        threads = QStringLiteral("Using %1 threads").arg(2);
        break;
    default:
        threads = QStringLiteral("Using ideal: %1 threads").arg(_statistics.iIdealThreads);
        break;
    }
    // Widened to 64 bits before multiplying, so a large image's pixel count cannot overflow an
    // int.
    const float megapixels = float(double(qint64(_statistics.iWidth) * _statistics.iHeight) * 1e-6);
    // For 500 ms over 100 frames the mean is 5 ms and the maximum 1000 / 5 = 200 fps; against a
    // target of 50 fps that is 400 %.
    const double meanTime = _statistics.dRenderTime / _statistics.iFrames;
    const double maximum = 1000.0 / meanTime;
    const double percent = maximum * 100.0 / _statistics.iFps;
    const int h = _statistics.iHeight;
    QVector<Line> lines {
        { 20, QStringLiteral("%1 %2").arg(_statistics.sArchitecture, _statistics.sIdentifier) },
        { 60, threads },
        { 80, QStringLiteral("Frame %1 x %2 | %3 MPix").arg(_statistics.iWidth).arg(_statistics.iHeight).arg(double(megapixels), 0, 'g', -1) },
        { 100, QStringLiteral("Target: %1 fps").arg(_statistics.iFps) },
        { 140, QStringLiteral("Render: %1").arg(_statistics.iFrames) },
        { 160, QStringLiteral("Maximum: %1 fps (%2 %)").arg(maximum, 0, 'f', 0).arg(percent, 0, 'f', 0) },
        { 180, QStringLiteral("Render time: %1 ms").arg(meanTime, 0, 'f', 0) },
    };
    if (!_statistics.bKeysLegend)
        return lines;
    lines += {
        { h - 100, QStringLiteral("-   0   - Main thread") },
        { h - 80, QStringLiteral("-   1   - 2 threads") },
        { h - 60, QStringLiteral("-   2   - Ideal number of threads") },
        { h - 40, QStringLiteral("-   t   - Toggles timer %1 fps / Maximum").arg(_statistics.iFps) },
        { h - 20, QStringLiteral("- Space - Toggles text on / off") },
    };
    return lines;
}
