// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVector>

#include <functional>

// Measures the renderer against the plain per-pixel loop and against a plain
// fill of the same pixels, and reports median milliseconds per frame, in
// wall time and in processor time of all threads.
//
// The variants take turns, a few frames each, so whatever else the machine
// is doing meanwhile falls on all of them alike, and every ratio comes from
// one run. The engine runs as the effect widget drives it: the column step, then
// the rows on the calling thread (mode 0) or in the widget's row bands on a
// thread pool (modes 1 and 2).
class Benchmark
{
public:
    struct Options
    {
        int width = 1920;
        int height = 1080;
        int frames = 31;
        int mode = 2;
        int firstTime = 0;
    };

    static constexpr int FramesPerTurn = 5;
    static constexpr int RestMilliseconds = 5;

    explicit Benchmark(const Options &options);

    // Runs all frames of every variant and returns the report, one line per
    // variant after a header.
    QString run();

private:
    struct Variant
    {
        QString name;
        std::function<void(int time)> frame;
        bool engine;                     // compared with the plain loop and the fill
        QVector<double> milliseconds;
        QVector<double> cpuMilliseconds; // of every thread of the process
    };

    static double median(QVector<double> values);
    // Processor time of the whole process (all threads), in milliseconds;
    // wall time where the system has no such clock.
    static double processMilliseconds();
    QString line(const Variant &variant, const Variant *plain, const Variant *fill) const;

    Options _options;
};
