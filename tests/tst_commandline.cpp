// SPDX-License-Identifier: MIT
// Random and adversarial command lines for Lumivane.scr on the offscreen
// platform. Settings mode runs until it is stopped, so it must still be
// running after a while; every "/p" form must end at once with exit code 2
// and one line on stderr, because no host window can exist on the offscreen
// platform, and "/s" with exit code 1 and one line, because no one could
// see the saver there or end it. Arguments go through execve as raw
// bytes, so non-UTF-8 arguments reach the program unchanged. Without a
// display every mode must end at once with status 1 and one line.
#include "app/commandline.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Arguments = QList<QByteArray>;

enum class Expect { Runs, UsageError, NoWindows, Answers };

// What the first argument chooses: -h, -help, --help and --version are answered
// at once; otherwise the whole argument, lower-cased, against "/s" and
// "/p"; everything else is settings mode.
Expect expected(const Arguments &arguments)
{
    if (arguments.isEmpty())
        return Expect::Runs;
    const QByteArray first = arguments.first();
    if (first == "-h" || first == "-help" || first == "--help" || first == "--version")
        return Expect::Answers;
    const QByteArray mode = first.toLower();
    return mode == "/p" ? Expect::UsageError : mode == "/s" ? Expect::NoWindows : Expect::Runs;
}

struct Child
{
    pid_t pid = -1;
    QString errorFile;
    QElapsedTimer started;
};

Child spawn(const QString &program, const Arguments &arguments, const QString &errorFile)
{
    Child child;
    child.errorFile = errorFile;
    const QByteArray path = QFile::encodeName(program);
    const QByteArray errors = QFile::encodeName(errorFile);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.constData()));
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&child.pid, path.constData(), &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    child.started.start();
    return child;
}

QString describe(const Arguments &arguments)
{
    QStringList parts;
    for (const QByteArray &argument : arguments)
        parts << QString::fromLatin1(argument.left(40).toPercentEncoding())
                     + (argument.size() > 40 ? QStringLiteral("...(%1)").arg(argument.size()) : QString());
    return QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
}

QByteArray randomArgument(QRandomGenerator &random)
{
    static const char *const words[] = {
        "/s", "/S", "/p", "/P", "/c", "/c:1234", "/C:-1", "/c:", "/c:0x10", "/c:99999999999",
        "/s:0", "/p:655", "-s", "/screen", " /s", "/s ",
        "/ s", "//s", "\\s", "s", "/", "", "/a", "-p", "/\xc5\xbf", "\xef\xbc\x8fs", "/s\t", "--help" };
    switch (random.bounded(4)) {
    case 0: {
        QByteArray bytes(random.bounded(0, 24), '\0');
        for (char &c : bytes)
            c = char(random.bounded(1, 256)); // execve arguments end at NUL
        return bytes;
    }
    case 1:
        return QByteArray(random.bounded(1000, 100000), char(random.bounded(33, 127)));
    default:
        return words[random.bounded(int(sizeof words / sizeof *words))];
    }
}

QByteArray randomHandle(QRandomGenerator &random)
{
    static const char *const handles[] = {
        "", "0", "-0", "+0", "00", "1", "-1", "42", "2147483647", "2147483648", "-2147483648",
        "-2147483649", "4294967295", "99999999999999999999", "0x1f", "1e3", " 12", "12 ", "12abc",
        "abc", "\xd9\xa1\xd9\xa2", "\xef\xbc\x91", "1.5", "--1", "+-1", "\xff\xfe", "/s", "/p" };
    if (random.bounded(3) == 0)
        return QByteArray::number(qint64(random.generate64()) >> random.bounded(64));
    if (random.bounded(6) == 0)
        return QByteArray(random.bounded(12, 5000), char('0' + random.bounded(10)));
    return handles[random.bounded(int(sizeof handles / sizeof *handles))];
}

// A list of arguments: the switch, then maybe a handle, then maybe more.
Arguments randomArguments(QRandomGenerator &random)
{
    Arguments arguments;
    const int shape = random.bounded(4);
    if (shape == 0)
        return arguments;
    arguments << (shape == 1 ? randomArgument(random) : QByteArray(random.bounded(2) ? "/p" : "/P"));
    if (shape >= 2 && random.bounded(8) != 0)
        arguments << randomHandle(random);
    for (int extra = random.bounded(3); extra > 0; --extra)
        arguments << randomArgument(random);
    return arguments;
}

// This process's environment with no display named and no platform chosen.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void randomCommandLines();
    void noDisplay_data();
    void noDisplay();
    void answers_data();
    void answers();
    void irregularFiles_data();
    void irregularFiles();

private:
    bool finish(const Child &child, const Arguments &arguments, QString *why);

    QTemporaryDir _dir;
    QString _sProgram;
};

void TestCommandLine::initTestCase()
{
    QVERIFY(_dir.isValid());
    // A copy, so that the program reads no settings file of the build tree.
    _sProgram = _dir.path() + QStringLiteral("/Lumivane.scr");
    QVERIFY(QFile::copy(QStringLiteral(LUMIVANE_PROGRAM), _sProgram));
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A running mode must survive a while; a usage error must end with 2 and
// one line on stderr, a saver that no one could see with 1 and one line.
bool TestCommandLine::finish(const Child &child, const Arguments &arguments, QString *why)
{
    // A running mode must outlive the start-up. A usage error ends as soon
    // as it can; the deadline only bounds a hang, so it is far above the
    // 3 to 6 s one takes under the sanitizers on a machine at a load of 14.
    const int kRunsFor = 1000; // ms
    const int kEndsWithin = 180000; // ms
    const Expect expect = expected(arguments);
    const int wait = expect == Expect::Runs ? kRunsFor : kEndsWithin;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child.pid, &status, WNOHANG)) == 0 && child.started.elapsed() < wait)
        QThread::msleep(20);
    const bool stillRunning = done == 0;
    if (stillRunning) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, &status, 0);
    }
    QFile errorFile(child.errorFile);
    errorFile.open(QIODevice::ReadOnly);
    const QByteArray errors = errorFile.readAll();
    if (expect == Expect::Runs) {
        if (!stillRunning) {
            *why = QStringLiteral("ended on its own (status %1): %2").arg(status).arg(QString::fromLocal8Bit(errors));
            return false;
        }
        // The offscreen platform may warn; a sanitizer report is a failure.
        if (errors.contains("Sanitizer") || errors.contains("runtime error")) {
            *why = QString::fromLocal8Bit(errors);
            return false;
        }
        return true;
    }
    if (expect == Expect::Answers) {
        const bool answered = !stillRunning && WIFEXITED(status) && WEXITSTATUS(status) == 0 && errors.isEmpty();
        if (!answered)
            *why = QStringLiteral("status %1, stderr: %2").arg(status).arg(QString::fromLocal8Bit(errors.left(2000)));
        return answered;
    }
    const int wanted = expect == Expect::UsageError ? 2 : 1;
    if (stillRunning || !WIFEXITED(status) || WEXITSTATUS(status) != wanted) {
        *why = QStringLiteral("wanted exit %4, got %1 %2: %3")
                   .arg(stillRunning ? QStringLiteral("still running") : QStringLiteral("status"))
                   .arg(status)
                   .arg(QString::fromLocal8Bit(errors.left(2000)))
                   .arg(wanted);
        return false;
    }
    // Qt's own start-up warnings (QStandardPaths about the runtime folder)
    // are not the program's message.
    QByteArrayList lines = errors.split('\n');
    lines.removeAll(QByteArray());
    for (int i = lines.size() - 1; i >= 0; --i)
        if (lines[i].startsWith("QStandardPaths: "))
            lines.removeAt(i);
    if (lines.size() != 1 || !errors.endsWith('\n') || !lines.first().startsWith("Lumivane: ")) {
        *why = QStringLiteral("stderr is not one message line: ") + QString::fromLocal8Bit(errors.left(2000));
        return false;
    }
    return true;
}

void TestCommandLine::randomCommandLines()
{
    // The fixed cases first, then random ones from a fixed seed.
    QList<Arguments> lists = {
        {}, { "" }, { "/s" }, { "/S" }, { "/s", "extra", "" }, { "/p" }, { "/P" }, { "/p", "" },
        { "/p", "0" }, { "/p", "-1" }, { "/p", "abc" }, { "/p", "2147483648" }, { "/p", "12", "34" },
        { "/p", "\xff\xfe\xfd" }, { "/p", QByteArray(100000, '7') }, { "/s:0" }, { "/p:655" },
        { " /s" }, { "/c" }, { "\xff" }, { QByteArray(130000, 'x') }, { "\xc3\x28", "/s" },
        { "--help", "/s" }, { "/?" }, { "--HELP" },
    };
    QRandomGenerator random(31337);
    while (lists.size() < 120)
        lists << randomArguments(random);

    // Three children at a time: most of the cost is waiting.
    const int kParallel = 3;
    int runs = 0;
    int usageErrors = 0;
    int refused = 0;
    int answered = 0;
    for (int first = 0; first < lists.size(); first += kParallel) {
        QList<Child> children;
        for (int i = first; i < qMin(first + kParallel, int(lists.size())); ++i) {
            children << spawn(_sProgram, lists[i], _dir.path() + QStringLiteral("/stderr%1").arg(i - first));
            QVERIFY2(children.last().pid > 0, qPrintable(describe(lists[i])));
        }
        for (int i = 0; i < children.size(); ++i) {
            const Arguments &arguments = lists[first + i];
            QString why;
            QVERIFY2(finish(children[i], arguments, &why), qPrintable(describe(arguments) + QLatin1Char(' ') + why));
            const Expect expect = expected(arguments);
            (expect == Expect::Runs ? runs : expect == Expect::UsageError ? usageErrors : expect == Expect::NoWindows ? refused : answered)++;
        }
    }
    qInfo("%d command lines: %d kept running (settings mode), %d ended with exit code 2, %d with 1 (saver), "
          "%d answered --help or --version",
          int(lists.size()), runs, usageErrors, refused, answered);
}

void TestCommandLine::noDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("display");
    const QStringList saver { QStringLiteral("/s") };
    const QByteArray none;
    QTest::newRow("settings") << QStringList() << none << none << none;
    QTest::newRow("saver") << saver << none << none << none;
    QTest::newRow("preview") << QStringList { QStringLiteral("/p"), QStringLiteral("123") } << none << none << none;
    QTest::newRow("settings, owned") << QStringList { QStringLiteral("/c:77") } << none << none << none;
    QTest::newRow("saver, xcb named") << saver << QByteArray("xcb") << none << none;
    QTest::newRow("saver, X11 wanted, a Wayland display") << saver << none << QByteArray("wayland-0") << none;
    QTest::newRow("saver, Wayland wanted") << saver << QByteArray("wayland") << none << none;
    QTest::newRow("saver, list of display platforms") << saver << QByteArray("wayland;xcb") << none << none;
    QTest::newRow("saver, -platform xcb over offscreen")
        << QStringList { QStringLiteral("/s"), QStringLiteral("-platform"), QStringLiteral("xcb") }
        << QByteArray("offscreen") << none << none;
    // Platforms that show no window to anyone: a saver there could not be
    // seen, nor ended by any input.
    QTest::newRow("saver, offscreen") << saver << QByteArray("offscreen") << none << none;
    QTest::newRow("saver, minimal") << QStringList { QStringLiteral("/S") } << QByteArray("minimal") << none << none;
    QTest::newRow("saver, -platform offscreen over xcb")
        << QStringList { QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("/s") }
        << QByteArray("xcb") << none << none;
    // Displays named that no X server answers.
    QTest::newRow("saver, DISPLAY of no server") << saver << none << none << QByteArray(":9997");
    QTest::newRow("settings, -display of no server")
        << QStringList { QStringLiteral("-display"), QStringLiteral(":9997") } << none << none << none;
}

// With no display for the toolkit's platform every mode says so in one
// line and ends with status 1, instead of the toolkit's abort.
void TestCommandLine::noDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, display);
    QProcessEnvironment environment = withoutDisplay();
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
    if (!wayland.isEmpty())
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(wayland));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(_sProgram, arguments);
    QVERIFY(program.waitForFinished(180000));
    // Where the toolkit started before it was refused (a platform with no
    // windows), its warnings about the runtime folder are not the message.
    QByteArray errors;
    for (const QByteArray &line : program.readAllStandardError().split('\n')) {
        if (!line.isEmpty() && !line.startsWith("QStandardPaths: "))
            errors += line + '\n';
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(errors.startsWith("Lumivane: ") && errors.count('\n') == 1 && errors.endsWith('\n'), errors.constData());
}

void TestCommandLine::answers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output");
    const QString saver;
    const QString render = QStringLiteral(LUMIVANE_RENDER);
    const QString launcher = QStringLiteral(LUMIVANE_LAUNCHER);
    const QByteArray help("  --color1 C ");
    const QByteArray version("Lumivane " LUMIVANE_VERSION "\n");
    QTest::newRow("--help") << saver << QStringList { QStringLiteral("--help") } << help;
    QTest::newRow("-h, then a mode") << saver << QStringList { QStringLiteral("-h"), QStringLiteral("/s") } << help;
    QTest::newRow("-help, as xscreensaver's hacks spell it") << saver << QStringList { QStringLiteral("-help") }
                                                             << help;
    QTest::newRow("--version") << saver << QStringList { QStringLiteral("--version") } << version;
    QTest::newRow("render --version") << render << QStringList { QStringLiteral("--version") } << version;
    QTest::newRow("render -help") << render << QStringList { QStringLiteral("-help") } << QByteArray("--bench");
    QTest::newRow("launcher --version") << launcher << QStringList { QStringLiteral("--version") } << version;
    QTest::newRow("launcher --root --version")
        << launcher << QStringList { QStringLiteral("--root"), QStringLiteral("--version") } << version;
    QTest::newRow("launcher -help") << launcher << QStringList { QStringLiteral("-help") } << help;
}

// -h, -help, --help and --version print on stdout and end with status 0,
// with no display to open a window on, so none is opened; in every program
// we install, the same version line.
void TestCommandLine::answers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output);
    QProcessEnvironment environment = withoutDisplay();
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(program.isEmpty() ? _sProgram : program, arguments);
    QVERIFY(child.waitForFinished(180000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardError(), QByteArray());
    const QByteArray printed = child.readAllStandardOutput();
    QVERIFY2(printed.contains(output), printed.constData());
}

void TestCommandLine::irregularFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("lines");
    // "FIFO" and "regular" stand for files the test makes; /dev/zero never ends.
    const QString fifo = QStringLiteral("FIFO");
    const QString regular = QStringLiteral("regular");
    const QString sheet = QStringLiteral("-stylesheet");
    const QString mode = QStringLiteral("/c");
    QTest::newRow("style sheet a FIFO") << QStringList { sheet, fifo, mode } << QStringList { mode } << 1;
    QTest::newRow("style sheet /dev/zero, two dashes")
        << QStringList { mode, QStringLiteral("--stylesheet"), QStringLiteral("/dev/zero") } << QStringList { mode } << 1;
    QTest::newRow("style sheet joined, a folder")
        << QStringList { QStringLiteral("-stylesheet=/"), mode } << QStringList { mode } << 1;
    QTest::newRow("window icon a FIFO, style sheet regular")
        << QStringList { QStringLiteral("-qwindowicon"), fifo, sheet, regular, mode }
        << QStringList { sheet, regular, mode } << 1;
    QTest::newRow("style sheet missing: the toolkit's own message")
        << QStringList { sheet, QStringLiteral("/nonexistent/sheet.qss") }
        << QStringList { sheet, QStringLiteral("/nonexistent/sheet.qss") } << 0;
    QTest::newRow("option without its value") << QStringList { mode, sheet } << QStringList { mode, sheet } << 0;
}

// The toolkit's options that would read a file that is not a regular one
// are taken out, each with a line; the rest of the command line stays.
void TestCommandLine::irregularFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, kept);
    QFETCH(int, lines);
    const QString fifo = _dir.filePath(QStringLiteral("sheet.fifo"));
    const QString regular = _dir.filePath(QStringLiteral("sheet.qss"));
    QVERIFY(QFileInfo::exists(fifo) || ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QFile sheet(regular);
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.close();
    const auto placed = [&](QString argument) {
        return argument == QLatin1String("FIFO") ? fifo : argument == QLatin1String("regular") ? regular : argument;
    };
    std::vector<QByteArray> storage { QByteArrayLiteral("Lumivane.scr") };
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(placed(argument)));
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = int(storage.size());
    const QStringList said = CommandLine::dropIrregularFiles(&argc, argv.data());
    QStringList left;
    for (int i = 1; i < argc; ++i)
        left << QFile::decodeName(argv[size_t(i)]);
    QStringList expected;
    for (const QString &argument : kept)
        expected << placed(argument);
    QCOMPARE(left, expected);
    QCOMPARE(argv[size_t(argc)], nullptr);
    QCOMPARE(said.size(), lines);
    for (const QString &line : said)
        QVERIFY2(line.contains(QLatin1String("not a regular file")), qPrintable(line));
}

LUMIVANE_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
