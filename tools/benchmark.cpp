// SPDX-License-Identifier: MIT
#include "benchmark.h"

#include "effect/referencefield.h"
#include "effect/rowbands.h"
#include "effect/rowkernelchoice.h"
#include "effect/wavefield.h"

#include <QImage>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <memory>

#include <time.h>

namespace {

// The widget's own row bands, on a pool of their own, with the work given;
// mode 0 has none and works on the calling thread.
using Bands = std::unique_ptr<RowBands, void (*)(RowBands *)>;

Bands makeBands(int mode, int height, RowBands::Work work)
{
    Bands bands(new RowBands(std::max(1, QThread::idealThreadCount()), std::move(work)), &RowBands::retire);
    bands->split(mode, height);
    return bands;
}

int threadCount(const Bands &bands)
{
    return std::max(1, bands->bands().size());
}

QString threadsText(int threads)
{
    return threads == 1 ? QStringLiteral("1 thread") : QStringLiteral("%1 threads").arg(threads);
}

QString ratioText(double engine, double other)
{
    const double ratio = engine / other;
    return QStringLiteral("%1 (%2x faster)").arg(ratio, 0, 'f', 3).arg(1.0 / ratio, 0, 'f', 1);
}

} // namespace

Benchmark::Benchmark(const Options &options)
    : _options(options)
{
}

double Benchmark::median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double Benchmark::processMilliseconds()
{
#ifdef CLOCK_PROCESS_CPUTIME_ID
    timespec now;
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) == 0)
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
#endif
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QString Benchmark::line(const Variant &variant, const Variant *plain, const Variant *fill) const
{
    const double ms = median(variant.milliseconds);
    const double pixels = double(_options.width) * _options.height;
    QString text = QStringLiteral("%1 %2 %3 %4").arg(variant.name, -30)
        .arg(ms, 9, 'f', 3).arg(median(variant.cpuMilliseconds), 9, 'f', 3).arg(ms * 1e6 / pixels, 9, 'f', 3);
    if (plain)
        text += QStringLiteral("   %1").arg(ratioText(ms, median(plain->milliseconds)), -22);
    if (fill)
        text += QStringLiteral("   %1").arg(ms / median(fill->milliseconds), 0, 'f', 3);
    return text;
}

QString Benchmark::run()
{
    const int w = _options.width;
    const int h = _options.height;
    const int mode = _options.mode;

    Reference::PlainLoop plainLoop(w, h);
    QImage plainImage(w, h, QImage::Format_RGB32);
    QImage image(w, h, QImage::Format_RGB32);
    uchar *bits = image.bits();
    const int bytesPerLine = image.bytesPerLine();
    WaveField field;
    field.resize(w, h, Qt::black, Qt::blue, Qt::white);

    const auto renderBand = [&](int time, int first, int end) {
        field.renderRows(time, first, end, bits, bytesPerLine);
    };
    const auto fillBand = [&](int time, int first, int end) {
        QRgb *pixels = reinterpret_cast<QRgb *>(bits + qptrdiff(first) * bytesPerLine);
        std::fill(pixels, pixels + qptrdiff(end - first) * w, QRgb(0xFF000000u | uint(time)));
    };
    const Bands engineBands = makeBands(mode, h, renderBand);
    const Bands fillBands = makeBands(mode, h, fillBand);
    // Bands that render nothing: what starting the jobs and waiting for
    // them costs a frame, on threads that rested as the others did.
    const Bands emptyBands = makeBands(mode, h, [](int, int, int) {});

    QVector<Variant> variants;
    variants.append({ QStringLiteral("plain loop, 1 thread"), [&](int time) {
        plainLoop.render(time, reinterpret_cast<QRgb *>(plainImage.bits()), plainImage.bytesPerLine() / 4);
    }, false, {}, {} });
    variants.append({ QStringLiteral("engine, mode 0, 1 thread"), [&](int time) {
        field.columnStep(time);
        renderBand(time, 0, h);
    }, true, {}, {} });
    if (mode != 0) {
        variants.append({ QStringLiteral("engine, mode %1, %2").arg(mode).arg(threadsText(threadCount(engineBands))),
                          [&](int time) {
            field.columnStep(time);
            engineBands->render(time);
        }, true, {}, {} });
        variants.append({ QStringLiteral("hand-over, %1").arg(threadsText(threadCount(emptyBands))), [&](int time) {
            emptyBands->render(time);
        }, false, {}, {} });
    }
    variants.append({ QStringLiteral("fill, %1").arg(threadsText(threadCount(fillBands))), [&](int time) {
        fillBands->render(time);
    }, false, {}, {} });

    // One frame of each unmeasured: pages touched, pool threads started.
    for (Variant &variant : variants)
        variant.frame(_options.firstTime);
    // The variants take turns in short runs of frames. Each frame starts
    // after a short rest, as the saver's frames start from its timer: a
    // thread that has computed without a pause makes the scheduler queue
    // both of the pool's jobs on the other core, so mode 2 would measure no
    // faster than mode 0 here. The first frame of a run may also pay for
    // waking an idle processor; the median leaves that out with the other
    // interruptions.
    for (int first = 0; first < _options.frames; first += FramesPerTurn) {
        const int last = std::min(first + FramesPerTurn, _options.frames);
        for (Variant &variant : variants) {
            for (int i = first; i < last; ++i) {
                QThread::msleep(RestMilliseconds);
                const double cpuStart = processMilliseconds();
                const auto start = std::chrono::steady_clock::now();
                variant.frame(_options.firstTime + i);
                const auto stop = std::chrono::steady_clock::now();
                variant.cpuMilliseconds.append(processMilliseconds() - cpuStart);
                variant.milliseconds.append(std::chrono::duration<double, std::milli>(stop - start).count());
            }
        }
    }

    const Variant &plain = variants.first();
    const Variant &fill = variants.last();
    QString report = QStringLiteral("%1x%2, median of %3 frames, kernel %4, %5 ideal\n")
        .arg(w).arg(h).arg(_options.frames)
        .arg(RowKernelChoice::name(RowKernelChoice::selected()))
        .arg(threadsText(std::max(1, QThread::idealThreadCount())));
    report += QStringLiteral("%1 %2 %3 %4   %5   %6\n").arg(QString(), -30)
        .arg(QStringLiteral("ms/frame"), 9).arg(QStringLiteral("cpu ms"), 9).arg(QStringLiteral("ns/pixel"), 9)
        .arg(QStringLiteral("engine/plain"), -22).arg(QStringLiteral("engine/fill"));
    for (const Variant &variant : variants)
        report += line(variant, variant.engine ? &plain : nullptr, variant.engine ? &fill : nullptr) + QLatin1Char('\n');
    return report;
}
