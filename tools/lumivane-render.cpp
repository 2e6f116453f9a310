// SPDX-License-Identifier: MIT
// lumivane-render: writes one frame of the wave field to an image file, or
// measures how fast the renderer is (--bench).
#include "benchmark.h"
#include "app/runoptions.h"
#include "settings/colorname.h"
#include "effect/rowkernelchoice.h"
#include "effect/wavefield.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QStringList>

#include <cstdio>

namespace {

// The exit status of every failure, not only of a bad command line: an image that cannot be
// allocated or written ends with it too.
const int kUsageError = 2;

// The initial values are what a run without arguments uses. parse() overwrites just the fields
// whose options are given, and an option given twice keeps its last value.
struct Options
{
    int width = 1920;
    int height = 1080;
    int time = 0;
    QColor colors[3] = { Qt::black, Qt::blue, Qt::white };
    QString output = QStringLiteral("frame.png");
    bool bench = false;
    // Taken from the benchmark's own defaults, which usage() prints as well, so a change there
    // reaches both.
    int frames = Benchmark::Options().frames;
    int mode = Benchmark::Options().mode;
};

QString kernelNames()
{
    QStringList names;
    for (RowKernelChoice::Id id : RowKernelChoice::available())
        names.append(RowKernelChoice::name(id));
    return names.join(QStringLiteral(", "));
}

// Returns the exit status, so that main can report and leave in one statement.
int fail(const QString &message)
{
    std::fprintf(stderr, "lumivane-render: %s\n", qPrintable(message));
    return kUsageError;
}

// The arguments must keep the order of the placeholders: frames, mode, kernel list, selected
// kernel. main calls this before parse(), so a --kernel on the same line does not change the
// default shown.
void usage()
{
    std::printf("Usage: lumivane-render [--size WxH] [--time T] [--colors C1,C2,C3] [-o FILE]\n"
                "       lumivane-render --bench [--size WxH] [--frames N] [--mode 0|1|2] [--time T]\n"
                "                       [--kernel NAME]\n"
                "Writes frame T (default 0) of the wave field at WxH (default 1920x1080)\n"
                "with the three palette colours (default #000000,#0000ff,#ffffff) to FILE\n"
                "(default frame.png; the format follows the suffix).\n"
                "--bench renders N frames (default %d) from frame T on and prints the median\n"
                "time per frame, wall and processor time of all threads, of the plain\n"
                "per-pixel loop on one thread, the renderer in thread mode 0, the renderer\n"
                "in the given thread mode (default %d) and a plain fill of the same pixels\n"
                "on that mode's threads. --kernel runs the renderer\n"
                "with one of the row kernels this processor has (%s; default %s).\n"
                "-h, --help (-help too) prints this text, --version the version.\n",
                Benchmark::Options().frames, Benchmark::Options().mode, qPrintable(kernelNames()),
                qPrintable(RowKernelChoice::name(RowKernelChoice::selected())));
}

// Writes *width and *height before checking them, so after a false result the caller must not use
// them. The pixel limit is 2^29 because each pixel takes 4 bytes: 32768x16384 just passes. The
// product is formed in 64 bits, as 65536x65536 would not fit an int.
bool parseSize(const QString &text, int *width, int *height)
{
    // The separator is a small x: "640X480" gives one part and "640x480x2" three, and both are
    // refused.
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return false;
    bool okW = false;
    bool okH = false;
    *width = parts[0].toInt(&okW);
    *height = parts[1].toInt(&okH);
    // QImage holds at most 2 GiB of pixels.
    return okW && okH && *width > 0 && *height > 0
        && qint64(*width) * *height <= (qint64(1) << 29);
}

// Returns an empty string on success, or what was wrong.
QString parse(const QStringList &args, Options *options)
{
    // Starts at 1 to skip the program name. A branch that takes a value steps i onto it with ++i,
    // so args[i] in its error message is the value, no longer the option.
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // The one guard for all the args[++i] below. A new option with a value must be added here,
        // or it would read past the end of the list when it comes last. The value itself may look
        // like an option: "-o --bench" names a file.
        if ((arg == QLatin1String("--size") || arg == QLatin1String("--time")
             || arg == QLatin1String("--colors") || arg == QLatin1String("-o")
             || arg == QLatin1String("--frames") || arg == QLatin1String("--mode")
             || arg == QLatin1String("--kernel")) && !hasValue)
            return QStringLiteral("%1 needs a value").arg(arg);
        if (arg == QLatin1String("--bench")) {
            options->bench = true;
        } else if (arg == QLatin1String("--frames")) {
            bool ok = false;
            options->frames = args[++i].toInt(&ok);
            if (!ok || options->frames < 1)
                return QStringLiteral("bad frame count \"%1\": expected a number from 1").arg(args[i]);
        } else if (arg == QLatin1String("--mode")) {
            bool ok = false;
            options->mode = args[++i].toInt(&ok);
            if (!ok || options->mode < 0 || options->mode > 2)
                return QStringLiteral("bad thread mode \"%1\": expected 0, 1 or 2").arg(args[i]);
        } else if (arg == QLatin1String("--kernel")) {
            // The choice is not kept in Options: select() applies it at once, and the benchmark
            // later reads it back through selected(). The initial value only gives fromName()
            // something to overwrite.
            RowKernelChoice::Id kernel = RowKernelChoice::Scalar;
            if (!RowKernelChoice::fromName(args[++i], &kernel) || !RowKernelChoice::select(kernel))
                return QStringLiteral("kernel \"%1\" not available here: expected one of %2")
                    .arg(args[i], kernelNames());
        } else if (arg == QLatin1String("--size")) {
            const QString value = args[++i];
            if (!parseSize(value, &options->width, &options->height))
                return QStringLiteral("bad size \"%1\": expected WxH with positive numbers").arg(value);
        } else if (arg == QLatin1String("--time")) {
            bool ok = false;
            options->time = args[++i].toInt(&ok);
            if (!ok || options->time < 0)
                return QStringLiteral("bad time \"%1\": expected a frame number from 0").arg(args[i]);
        } else if (arg == QLatin1String("--colors")) {
            const QStringList names = args[++i].split(QLatin1Char(','));
            if (names.size() != 3)
                return QStringLiteral("bad colours \"%1\": expected three, separated by commas").arg(args[i]);
            // A bad third colour leaves the first two already replaced, which does no harm because
            // main drops the options on any error. Trimming allows a quoted "red, blue, white".
            for (int c = 0; c < 3; ++c) {
                options->colors[c] = ColorName::parse(names[c].trimmed());
                if (!options->colors[c].isValid())
                    return QStringLiteral("bad colour \"%1\": expected %2").arg(names[c], ColorName::forms());
            }
        } else if (arg == QLatin1String("-o")) {
            options->output = args[++i];
        } else {
            return QStringLiteral("unknown argument \"%1\" (try --help)").arg(arg);
        }
    }
    return QString();
}

// Colours and output file are not passed on; the benchmark renders with its own palette and writes
// no file.
int bench(const Options &options)
{
    Benchmark::Options settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.frames = options.frames;
    settings.mode = options.mode;
    settings.firstTime = options.time;
    std::fputs(qPrintable(Benchmark(settings).run()), stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Asked anywhere on the line, as every program of ours answers them.
    for (const QString &arg : args.mid(1)) {
        // Answered before parse() runs, so "--size foo --help" prints the help and returns 0
        // instead of complaining about the size. If both are asked, the first one wins.
        const RunOptions::Request asked = RunOptions::request(arg);
        if (asked == RunOptions::Request::Help) {
            usage();
            return 0;
        }
        if (asked == RunOptions::Request::Version) {
            std::fputs(qPrintable(RunOptions::versionText()), stdout);
            return 0;
        }
    }
    Options options;
    const QString error = parse(args, &options);
    if (!error.isEmpty())
        return fail(error);
    // Leaves before the image below is allocated, as the benchmark makes its own.
    if (options.bench)
        return bench(options);

    QImage image(options.width, options.height, QImage::Format_RGB32);
    if (image.isNull())
        return fail(QStringLiteral("not enough memory for a %1x%2 image").arg(options.width).arg(options.height));
    WaveField field;
    field.resize(options.width, options.height, options.colors[0], options.colors[1], options.colors[2]);
    // The same order as in the benchmark's frames: resize first, then the column step, then the
    // rows for the same time. All rows are rendered in one call on this thread, so --mode has no
    // effect here.
    field.columnStep(options.time);
    field.renderRows(options.time, 0, options.height, image.bits(), image.bytesPerLine());

    QImageWriter writer(options.output);
    if (!writer.write(image))
        return fail(QStringLiteral("cannot write \"%1\": %2").arg(options.output, writer.errorString()));
    return 0;
}
