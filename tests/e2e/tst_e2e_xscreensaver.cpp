// SPDX-License-Identifier: MIT
// The xscreensaver hack under the real xscreensaver daemon on an Xvfb: the
// daemon, told to blank, runs our launcher, which shows the wave field in the
// daemon's window; told to unblank or to exit, the daemon ends the hack. The
// launcher also runs from a folder whose name is full of shell syntax, named
// on the programs: line in quotes with the settings page's options after it
// (chosen as the one hack). In random mode, xscreensaver's default, with
// every system hack disabled, the line that cmake --install prints for a
// per-user install makes xscreensaver run Lumivane at every activation.
//
// What the daemon (6.x: xscreensaver plus its xscreensaver-gfx helper) needs
// to run headless here:
//  - DISPLAY of the private server and HOME holding the test's .xscreensaver
//    (mode one, the only hack selected, no lock, fade or splash); -no-splash.
//  - Not to run as root: as root it blanks but refuses to launch any hack
//    ("running as root: not launching hacks"). A test run as root therefore
//    starts the daemon as nobody through setpriv, and the files the hack
//    uses (the home, the copy of the saver and its launcher, a runtime
//    directory) are handed to that user.
//  - Nothing else: without a system bus its xscreensaver-systemd helper and,
//    without a lockable user, its xscreensaver-auth helper exit at once;
//    the daemon carries on without them.
#include "lumivanecopy.h"
#include "screencheck.h"
#include "xserver.h"

#include <QtTest>

#include <memory>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QSize kScreen(640, 480);
const uid_t kNobody = 65534;
const gid_t kNoGroup = 65534;

QStringList processArguments(const QString &pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray &part : file.readAll().split('\0'))
        if (!part.isEmpty())
            arguments.append(QString::fromLocal8Bit(part));
    return arguments;
}

// Live processes (zombies have no command line) whose command line
// satisfies the predicate.
template <typename Predicate>
QStringList findProcesses(Predicate predicate)
{
    QStringList found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        pid.toInt(&number);
        if (!number)
            continue;
        const QStringList arguments = processArguments(pid);
        if (!arguments.isEmpty() && predicate(arguments))
            found.append(pid + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    }
    return found;
}

} // namespace

class TestXScreenSaver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hackShowsAndEnds_data();
    void hackShowsAndEnds();
    void randomModeRunsIt_data();
    void randomModeRunsIt();

private:
    bool command(const QString &argument, QByteArray *output = nullptr) const;
    QProcessEnvironment environment() const;
    bool handOver(const QString &path) const;
    // Our saver started by the launcher, found by its path in the temp copy.
    QStringList saverProcesses() const;
    // Anything at all still running from the temp directories.
    QStringList strayProcesses() const;
    QByteArray daemonLog();
    // The line cmake --install prints for the launcher, empty if none.
    QByteArray installedLine() const;
    // Every hack of xscreensaver's system-wide list, disabled.
    static QByteArray disabledSystemHacks();
    // True when the whole screen is made of default palette colours and
    // shows more than a handful of them; or, for red, is red all over.
    bool waveFieldShown(bool red, QString *why) const;

    XServer _server;
    bool _bAsNobody = false;
    std::unique_ptr<QTemporaryDir> _pHome;
    std::unique_ptr<LumivaneCopy> _pCopy;
    QString _sLauncher;
    QProcess _daemon;
    QByteArray _sDaemonLog;
};

void TestXScreenSaver::initTestCase()
{
    QVERIFY2(_server.start(kScreen), qPrintable(_server.errorText()));
    _bAsNobody = geteuid() == 0;
    if (_bAsNobody && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("running as root, and without setpriv the xscreensaver daemon cannot run as another user");
}

bool TestXScreenSaver::handOver(const QString &path) const
{
    // Plain permissions would do for the files the hack only reads; the
    // saver's settings file may be written beside it, so the user owns it all.
    return !_bAsNobody || chown(QFile::encodeName(path).constData(), kNobody, kNoGroup) == 0;
}

QProcessEnvironment TestXScreenSaver::environment() const
{
    QProcessEnvironment environment = _server.environment();
    environment.insert(QStringLiteral("HOME"), _pHome->filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), _pHome->filePath(QStringLiteral("runtime")));
    return environment;
}

void TestXScreenSaver::init()
{
    // The daemon's home with its settings, and the copy of the saver with a
    // launcher that starts the copy, not the build tree's saver.
    _pHome = std::make_unique<QTemporaryDir>();
    _pCopy = std::make_unique<LumivaneCopy>();
    QVERIFY(_pHome->isValid() && _pCopy->isValid());
    const QString copyDir = QFileInfo(_pCopy->program()).absolutePath();
    QFETCH(QString, folder);
    QFETCH(QString, options);
    const QString launcherDir = folder.isEmpty() ? copyDir : _pHome->filePath(QStringLiteral("home/") + folder);
    QVERIFY(QDir().mkpath(launcherDir));
    _sLauncher = launcherDir + QStringLiteral("/lumivane");

    QFile original(QStringLiteral(LUMIVANE_E2E_LAUNCHER));
    QVERIFY2(original.open(QIODevice::ReadOnly), qPrintable(original.fileName()));
    QByteArray script = original.readAll();
    const QByteArray buildSaver = QByteArrayLiteral(LUMIVANE_E2E_PROGRAM);
    QVERIFY2(script.contains(buildSaver), "the launcher does not name the built saver");
    script.replace(buildSaver, QFile::encodeName(_pCopy->program()));
    QFile launcher(_sLauncher);
    QVERIFY(launcher.open(QIODevice::WriteOnly) && launcher.write(script) == script.size());
    launcher.close();
    QVERIFY(launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));

    // Quoted for the shell: xscreensaver runs the one hack chosen (mode one)
    // from any path, but does not take it for installed (random mode).
    QByteArray quoted = QFile::encodeName(_sLauncher);
    quoted.replace('\'', "'\"'\"'");
    QFETCH(bool, random);
    const QByteArray programLine = random ? installedLine() + " \\n\\\n" + disabledSystemHacks()
        : folder.isEmpty()               ? QFile::encodeName(_sLauncher) + " --root" // as lumivane.xml runs it
                                         : "\"Lumivane\"  '" + quoted + "' --root " + options.toUtf8();
    const QByteArray settings = (random ? "mode: random\n" : "mode: one\n")
        + QByteArray("selected: 0\n"
                     "lock: False\n"
                     "timeout: 0:30:00\n"
                     "cycle: 0\n"
                     "fade: False\n"
                     "unfade: False\n"
                     "splash: False\n"
                     "dpmsEnabled: False\n"
                     "grabDesktopImages: False\n"
                     "programs: ")
        + programLine + '\n';
    QVERIFY(QDir(_pHome->path()).mkpath(QStringLiteral("home")));
    QVERIFY(QDir(_pHome->path()).mkpath(QStringLiteral("runtime")));
    QFile config(_pHome->filePath(QStringLiteral("home/.xscreensaver")));
    QVERIFY(config.open(QIODevice::WriteOnly) && config.write(settings) == settings.size());
    config.close();

    for (const QString &path : { _pHome->path(), _pHome->filePath(QStringLiteral("home")),
                                 _pHome->filePath(QStringLiteral("runtime")), config.fileName(), copyDir,
                                 _pCopy->program(), launcherDir, _sLauncher })
        QVERIFY2(handOver(path), qPrintable(path));
    // QTemporaryDir makes its directories for the owner alone.
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    if (_bAsNobody)
        QVERIFY(QFile::setPermissions(_pHome->path(), open) && QFile::setPermissions(copyDir, open));

    _sDaemonLog.clear();
    _daemon.setProcessChannelMode(QProcess::MergedChannels);
    _daemon.setProcessEnvironment(environment());
    _daemon.setWorkingDirectory(_pHome->filePath(QStringLiteral("home")));
    const QStringList daemonArguments { QStringLiteral("-no-splash"), QStringLiteral("-verbose") };
    if (_bAsNobody)
        _daemon.start(QStringLiteral("setpriv"),
                      QStringList { QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNoGroup),
                                    QStringLiteral("--clear-groups"), QStringLiteral(LUMIVANE_E2E_XSCREENSAVER) }
                          + daemonArguments);
    else
        _daemon.start(QStringLiteral(LUMIVANE_E2E_XSCREENSAVER), daemonArguments);
    QVERIFY2(_daemon.waitForStarted(XServer::Timeout), qPrintable(_daemon.errorString()));
    // The daemon answers commands once it has taken over the screen saver
    // properties of the root window.
    QTRY_VERIFY2_WITH_TIMEOUT(command(QStringLiteral("-time")), daemonLog().right(2000).constData(),
                              XServer::Timeout);
}

void TestXScreenSaver::cleanup()
{
    if (_daemon.state() != QProcess::NotRunning) {
        command(QStringLiteral("-exit"));
        if (!_daemon.waitForFinished(5000)) {
            _daemon.kill();
            _daemon.waitForFinished(5000);
        }
    }
    // Whatever a failed run left behind.
    for (const QString &stray : strayProcesses())
        kill(pid_t(stray.section(QLatin1Char(' '), 0, 0).toInt()), SIGKILL);
    _pCopy.reset();
    _pHome.reset();
}

bool TestXScreenSaver::command(const QString &argument, QByteArray *output) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(LUMIVANE_E2E_XSCREENSAVER_COMMAND), { argument });
    const bool ok = process.waitForFinished(XServer::Timeout) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (output)
        *output = process.readAll();
    return ok;
}

QStringList TestXScreenSaver::saverProcesses() const
{
    const QString program = _pCopy->program();
    return findProcesses([&](const QStringList &arguments) { return arguments.first() == program; });
}

QStringList TestXScreenSaver::strayProcesses() const
{
    if (!_pHome || !_pCopy)
        return {};
    const QString copyDir = QFileInfo(_pCopy->program()).absolutePath();
    const QString home = _pHome->path();
    return findProcesses([&](const QStringList &arguments) {
        for (const QString &argument : arguments)
            if (argument.contains(copyDir) || argument.contains(home))
                return true;
        return false;
    });
}

QByteArray TestXScreenSaver::daemonLog()
{
    _sDaemonLog += _daemon.readAll();
    return _sDaemonLog;
}

QByteArray TestXScreenSaver::installedLine() const
{
    QProcess cmake;
    const QString out = _pHome->filePath(QStringLiteral("line"));
    cmake.start(QStringLiteral(LUMIVANE_E2E_CMAKE),
                { QStringLiteral("-DPROGRAMS_LINE_OUT=") + out, QStringLiteral("-DLAUNCHER=") + _sLauncher,
                  QStringLiteral("-P"), QStringLiteral(LUMIVANE_E2E_XSCREENSAVER_SCRIPT) });
    if (!cmake.waitForFinished(XServer::Timeout) || cmake.exitCode() != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

QByteArray TestXScreenSaver::disabledSystemHacks()
{
    // The *programs: resource of xscreensaver's app-defaults: entries
    // separated by \n, lines continued by a backslash. A leading "-"
    // disables an entry, as xscreensaver-settings writes it.
    QFile file(QStringLiteral("/etc/X11/app-defaults/XScreenSaver"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray list;
    bool inList = false;
    for (QByteArray line : file.readAll().split('\n')) {
        if (!inList && !line.startsWith("*programs:"))
            continue;
        if (!inList) {
            line.remove(0, int(qstrlen("*programs:")));
            inList = true;
        }
        const bool continued = line.endsWith('\\');
        if (continued)
            line.chop(1);
        list += line;
        if (!continued)
            break;
    }
    QByteArray disabled;
    for (QByteArray entry : list.split('\\')) {
        entry = entry.trimmed();
        if (entry.startsWith('n'))
            entry = entry.mid(1).trimmed(); // what followed a \n
        while (entry.startsWith('-'))
            entry = entry.mid(1).trimmed();
        if (!entry.isEmpty())
            disabled += "- " + entry + " \\n\\\n";
    }
    return disabled;
}

bool TestXScreenSaver::waveFieldShown(bool red, QString *why) const
{
    const QImage frame = _server.grab(QRect(QPoint(0, 0), kScreen));
    if (red) {
        const int reds = ScreenCheck::count(frame, frame.rect(), qRgb(255, 0, 0));
        *why = QStringLiteral("%1 of %2 pixels red").arg(reds).arg(frame.width() * frame.height());
        return reds == frame.width() * frame.height();
    }
    // The daemon's window fills the screen and the saver's frame fills that.
    const QSet<QRgb> palette = ScreenCheck::palette(Qt::black, Qt::blue, Qt::white, kScreen.width());
    const int foreign = ScreenCheck::outside(frame, palette);
    QSet<QRgb> colours;
    for (int y = 0; y < frame.height(); y += 4)
        for (int x = 0; x < frame.width(); x += 4)
            colours.insert(frame.pixel(x, y) | 0xff000000u);
    *why = QStringLiteral("%1 pixels outside the palette, %2 colours").arg(foreign).arg(colours.size());
    // The daemon blanks to black before the hack draws: a flat screen of
    // palette entry 0 is not the wave field.
    return foreign == 0 && colours.size() >= 32;
}

void TestXScreenSaver::hackShowsAndEnds_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("daemonExits");
    // Read by init(): the launcher's folder under the daemon's home (empty:
    // beside the saver) and the options after --root.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("red");
    QTest::addColumn<bool>("random");

    QTest::newRow("deactivate") << QStringLiteral("-deactivate") << false << QString() << QString() << false << false;
    QTest::newRow("exit") << QStringLiteral("-exit") << true << QString() << QString() << false << false;
    QTest::newRow("quoted folder, options")
        << QStringLiteral("-deactivate") << false
        << QStringLiteral("Jo Smith $HOME `touch pwned` $(touch pwned) \"q\" 'a' ; x")
        << QStringLiteral("--color1 red --color2 ff0000 --color3 '#ff0000' --rate 30") << true << false;
}

void TestXScreenSaver::hackShowsAndEnds()
{
    QFETCH(QString, ending);
    QFETCH(bool, daemonExits);
    QFETCH(bool, red);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(saverProcesses().isEmpty());
    QVERIFY(command(QStringLiteral("-activate")));
    QTRY_VERIFY2_WITH_TIMEOUT(!saverProcesses().isEmpty(), daemonLog().right(4000).constData(),
                              XServer::Timeout);
    // The daemon exec'ed the launcher, which exec'ed the saver: a single
    // process, in preview mode on the daemon's window.
    const QStringList running = saverProcesses();
    QCOMPARE(running.size(), 1);
    QVERIFY2(running.first().contains(QStringLiteral(" /p ")), qPrintable(running.first()));

    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(waveFieldShown(red, &why), qPrintable(why + QLatin1Char('\n')
                                                                + QString::fromLocal8Bit(daemonLog().right(4000))),
                              XServer::Timeout);
    // A field of one colour never changes.
    if (!red)
        QVERIFY(_server.waitForChange(QRect(QPoint(0, 0), kScreen)));
    qInfo("wave field on screen %lld ms after the daemon was asked to blank", qint64(clock.elapsed()));

    QByteArray output;
    QVERIFY2(command(ending, &output), output.constData());
    clock.restart();
    QTRY_VERIFY2_WITH_TIMEOUT(saverProcesses().isEmpty(), qPrintable(saverProcesses().join(QLatin1Char('\n'))),
                              LumivaneCopy::EndTimeout);
    qInfo("saver ended %lld ms after %s", qint64(clock.elapsed()), qPrintable(ending));
    if (daemonExits)
        QTRY_VERIFY2_WITH_TIMEOUT(_daemon.state() == QProcess::NotRunning, daemonLog().right(4000).constData(),
                                  XServer::Timeout);
    // The launcher's shell does not linger, nor does anything else started
    // from the temporary files; nothing in the folder's name ran.
    QCOMPARE(strayProcesses(), QStringList());
    QVERIFY(!QFile::exists(_pHome->filePath(QStringLiteral("home/pwned"))));
}

void TestXScreenSaver::randomModeRunsIt_data()
{
    // Read by init(), as above: the launcher where a per-user install puts
    // it (README), under the daemon's home.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("random");
    QTest::newRow("per-user install") << QStringLiteral(".local/bin") << QString() << true;
}

void TestXScreenSaver::randomModeRunsIt()
{
    // A temporary folder whose path xscreensaver could not run either
    // (TMPDIR with a blank) leaves nothing to test here.
    if (!QRegularExpression(QStringLiteral("^/[A-Za-z0-9_./+,:@%=-]*$")).match(_sLauncher).hasMatch())
        QSKIP("the temporary folder's path holds characters a programs: line cannot carry");
    QVERIFY2(!installedLine().isEmpty(), "no programs: line for the launcher");
    const int kActivations = 3;
    for (int i = 0; i < kActivations; ++i) {
        QVERIFY(saverProcesses().isEmpty());
        QVERIFY(command(QStringLiteral("-activate")));
        // The daemon says at once when it finds no hack it could run.
        QTRY_VERIFY2_WITH_TIMEOUT(!saverProcesses().isEmpty() || daemonLog().contains("no programs enabled"),
                                  daemonLog().right(4000).constData(), XServer::Timeout);
        QVERIFY2(!daemonLog().contains("no programs enabled"), daemonLog().right(4000).constData());
        QVERIFY(command(QStringLiteral("-deactivate")));
        QTRY_VERIFY2_WITH_TIMEOUT(saverProcesses().isEmpty(), qPrintable(saverProcesses().join(QLatin1Char('\n'))),
                                  LumivaneCopy::EndTimeout);
    }
}

QTEST_GUILESS_MAIN(TestXScreenSaver)
#include "tst_e2e_xscreensaver.moc"
