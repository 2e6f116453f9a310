// SPDX-License-Identifier: MIT
// The real program where the system refuses it things: a session bus that
// accepts connections but never answers, and a user at their process limit,
// where no further thread can be started (at start, and again after the
// pool's idle threads have ended), and few file descriptors. Every mode
// still comes up and ends, or says in one line why it cannot start.
#include "lumivanecopy.h"
#include "xserver.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The user the limited runs are made as; the limit counts every process
// and thread of that user, so the test needs one that has none.
const char *const kUser = "65534";
const QRect kHostGeometry(20, 30, 152, 112);

// The threads of process pid that are the effect's pool threads.
int poolThreads(qint64 pid)
{
    int count = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("Thread (pooled)"))
            ++count;
    }
    return count;
}

// A listener for a session bus that stays silent: with answerAuth false it
// takes connections into its backlog and never reads or answers them; with
// it true it accepts each, answers the authentication with OK as a bus
// does, and then says nothing more, holding the connection open.
class SilentListener
{
public:
    explicit SilentListener(bool answerAuth = false)
        : _answerAuth(answerAuth)
    {
    }
    ~SilentListener()
    {
        if (_stop[1] >= 0)
            (void)!::write(_stop[1], "x", 1);
        if (_answerer.joinable())
            _answerer.join();
        for (int fd : { _fd, _stop[0], _stop[1] }) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    // The port on the loopback address, or 0.
    int listenTcp()
    {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(_fd, 16) != 0
            || ::getsockname(_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 || !startAnswering())
            return 0;
        return ntohs(address.sin_port);
    }
    bool listenUnix(const QString &path)
    {
        _fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (_fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        return ::bind(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(_fd, 16) == 0
            && startAnswering();
    }

private:
    bool startAnswering()
    {
        if (!_answerAuth)
            return true;
        if (::pipe2(_stop, O_CLOEXEC) != 0)
            return false;
        _answerer = std::thread([this] { answer(); });
        return true;
    }
    // Until the stop pipe is written: each client's authentication line is
    // answered, and nothing after it.
    void answer()
    {
        std::vector<int> clients;
        std::vector<QByteArray> received;
        for (;;) {
            std::vector<pollfd> polled { { _stop[0], POLLIN, 0 }, { _fd, POLLIN, 0 } };
            for (int client : clients)
                polled.push_back({ client, POLLIN, 0 });
            if (::poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR)
                break;
            if (polled[0].revents)
                break;
            if (polled[1].revents) {
                const int client = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    clients.push_back(client);
                    received.emplace_back();
                }
            }
            // Only the clients polled this round: one accepted just now
            // has no entry yet.
            for (size_t i = 0; i + 2 < polled.size(); ++i) {
                if (!polled[i + 2].revents)
                    continue;
                char buffer[512];
                const ssize_t n = ::read(clients[i], buffer, sizeof buffer);
                if (n <= 0) {
                    // Hung up: poll() passes over a negative descriptor.
                    ::close(clients[i]);
                    clients[i] = -1;
                    continue;
                }
                const bool answered = received[i].contains("\r\n");
                received[i].append(buffer, int(n));
                if (!answered && received[i].contains("\r\n"))
                    (void)!::write(clients[i], "OK 0123456789abcdef0123456789abcdef\r\n", 37);
            }
        }
        for (int client : clients) {
            if (client >= 0)
                ::close(client);
        }
    }

    const bool _answerAuth;
    int _fd = -1;
    int _stop[2] = { -1, -1 };
    std::thread _answerer;
};

} // namespace

class TestLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void silentSessionBus_data();
    void silentSessionBus();
    void noSessionBus();
    void answeringSessionBus();
    void processLimit_data();
    void processLimit();
    void tooFewProcesses_data();
    void tooFewProcesses();
    void tooFewDescriptors_data();
    void tooFewDescriptors();
    void fewDescriptors_data();
    void fewDescriptors();
    void noFileSize_data();
    void noFileSize();
    void smallStack_data();
    void smallStack();
    void unreadableSettings();

private:
    // The dialog: a viewable top-level smaller than the screen.
    xcb_window_t waitForDialog() const;
    xcb_window_t startHost(QProcess &host);
    bool pressInto(xcb_window_t window, const char *key) const;
    // The environment of a run under a limit: under the sanitizers, leaks
    // are not checked, since the leak check runs on a task of its own that
    // a process limit leaves none for.
    QProcessEnvironment limitedEnvironment() const;
    // Why the test may not run the program as kUser, a user with no
    // processes of its own that its process limit would count; or null.
    static const char *limitUserMissing();
    // Lets kUser read and run the copy in its temporary folder.
    static bool shareWithUser(const LumivaneCopy &copy);
    // prlimit's arguments that run the copy as kUser, whose processes and
    // threads are limited to processes.
    static QStringList asUser(int processes, const LumivaneCopy &copy);
    // The mode's arguments; for "/p" a host window is started first.
    QStringList modeArguments(const QString &mode, QProcess &host);
    // Starts the copy under prlimit with the given limit option.
    void startLimited(QProcess &run, const LumivaneCopy &copy, const QString &limit, const QStringList &arguments);

    XServer _server;
    const QRect _screen { 0, 0, 640, 480 };
    qint64 _iBusPid = 0;
    QString _sBusAddress;
};

void TestLimits::initTestCase()
{
    // A run under a descriptor limit must start with just the three standard
    // ones, as from a terminal: whatever started this test (CTest among
    // them) may have left others open, which every run would inherit and
    // count against its limit.
    for (int fd = 3; fd < 1024; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0)
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    QVERIFY2(_server.start(_screen.size()), qPrintable(_server.errorText()));
    // A session bus of its own, stopped once it listens: it accepts every
    // connection and answers none.
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), { QStringLiteral("--session"), QStringLiteral("--fork"),
                                               QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1") });
    if (!bus.waitForFinished(XServer::Timeout) || bus.exitCode() != 0)
        return;
    const QList<QByteArray> lines = bus.readAllStandardOutput().split('\n');
    if (lines.size() >= 2) {
        _sBusAddress = QString::fromLocal8Bit(lines.at(0).trimmed());
        _iBusPid = lines.at(1).trimmed().toLongLong();
        ::kill(pid_t(_iBusPid), SIGSTOP);
    }
}

void TestLimits::cleanupTestCase()
{
    if (_iBusPid > 0) {
        ::kill(pid_t(_iBusPid), SIGKILL);
        ::kill(pid_t(_iBusPid), SIGCONT);
    }
}

xcb_window_t TestLimits::waitForDialog() const
{
    xcb_window_t found = XCB_WINDOW_NONE;
    // Found or not, the answer is the window.
    (void)QTest::qWaitFor(
        [&] {
            for (xcb_window_t window : _server.viewableTopLevels()) {
                const QRect geometry = _server.geometry(window);
                if (geometry.width() > 100 && geometry.height() > 100 && geometry != _screen)
                    found = window;
            }
            return found != XCB_WINDOW_NONE;
        },
        XServer::Timeout);
    return found;
}

xcb_window_t TestLimits::startHost(QProcess &host)
{
    host.setProcessEnvironment(_server.environment());
    host.start(QStringLiteral(LUMIVANE_E2E_HOSTWINDOW),
               { QString::number(kHostGeometry.width()), QString::number(kHostGeometry.height()),
                 QString::number(kHostGeometry.x()), QString::number(kHostGeometry.y()) });
    if (!QTest::qWaitFor([&] { return host.canReadLine(); }, XServer::Timeout))
        return XCB_WINDOW_NONE;
    return xcb_window_t(host.readLine().trimmed().toUInt());
}

bool TestLimits::pressInto(xcb_window_t window, const char *key) const
{
    return _server.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window) })
        && _server.xdotool({ QStringLiteral("key"), QLatin1String(key) });
}

void TestLimits::silentSessionBus_data()
{
    QTest::addColumn<bool>("saver");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("inRuntimeDir");
    QTest::addColumn<bool>("answersAuth");
    // "stopped" is the stopped dbus-daemon, "tcp" the test's own listener
    // that takes connections into its backlog and never reads them, or
    // with answersAuth one that accepts them, answers the authentication
    // and then says nothing (the bus library's registration waits for good).
    QTest::newRow("/s, stopped bus") << true << QStringLiteral("stopped") << false << false;
    QTest::newRow("dialog, stopped bus") << false << QStringLiteral("stopped") << false << false;
    QTest::newRow("dialog, loopback TCP") << false << QStringLiteral("tcp:host=127.0.0.1,port=%1") << false << false;
    QTest::newRow("/s, loopback TCP") << true << QStringLiteral("tcp:host=127.0.0.1,port=%1") << false << false;
    QTest::newRow("dialog, behind an unreachable entry")
        << false << QStringLiteral("unix:path=/nonexistent/bus;tcp:host=127.0.0.1,port=%1") << false << false;
    QTest::newRow("dialog, unset, the runtime folder's bus") << false << QString() << true << false;
    QTest::newRow("/s, unset, the runtime folder's bus") << true << QString() << true << false;
    QTest::newRow("dialog, silent after authentication, loopback TCP")
        << false << QStringLiteral("tcp:host=127.0.0.1,port=%1") << false << true;
    QTest::newRow("dialog, silent after authentication, the runtime folder's bus")
        << false << QString() << true << true;
}

void TestLimits::silentSessionBus()
{
    QFETCH(bool, saver);
    QFETCH(QString, address);
    QFETCH(bool, inRuntimeDir);
    QFETCH(bool, answersAuth);
    QProcessEnvironment environment = _server.environment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QTemporaryDir runtimeDir;
    QVERIFY(runtimeDir.isValid());
    SilentListener listener(answersAuth);
    if (address == QLatin1String("stopped")) {
        if (_sBusAddress.isEmpty())
            QSKIP("no dbus-daemon to stand in for a session bus");
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _sBusAddress);
    } else if (inRuntimeDir) {
        QVERIFY(QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(listener.listenUnix(runtimeDir.filePath(QStringLiteral("bus"))));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    } else {
        const int port = listener.listenTcp();
        QVERIFY(port > 0);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address.arg(port));
    }
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *run = copy.start(saver ? QStringList { QStringLiteral("/s") } : QStringList(), environment);
    const xcb_window_t window = saver ? _server.waitForWindow(_screen) : waitForDialog();
    QVERIFY2(window != XCB_WINDOW_NONE, "no window; " + LumivaneCopy::describe(run));
    if (saver)
        QVERIFY2(_server.waitForChange(_screen), "the saver shows no frames");
    QVERIFY(pressInto(window, "Escape"));
    QVERIFY2(LumivaneCopy::waitForExit(run, XServer::Timeout), LumivaneCopy::describe(run));
    QCOMPARE(run->exitCode(), 0);
    const QByteArray errors = run->readAllStandardError();
    if (!saver)
        QVERIFY2(errors.count("session bus does not answer") == 1, errors.constData());
}

// No session bus at all: the dialog starts none of its own (the bus
// library would launch one for the display, and leave it running), and
// writes nothing for one into the home folder.
void TestLimits::noSessionBus()
{
    QProcessEnvironment environment = _server.environment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    environment.insert(QStringLiteral("HOME"), home.path());
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *run = copy.start({}, environment);
    const xcb_window_t window = waitForDialog();
    QVERIFY2(window != XCB_WINDOW_NONE, "no window; " + LumivaneCopy::describe(run));
    QVERIFY(pressInto(window, "Escape"));
    QVERIFY2(LumivaneCopy::waitForExit(run, XServer::Timeout), LumivaneCopy::describe(run));
    QCOMPARE(run->exitCode(), 0);
    QVERIFY2(!QFileInfo::exists(home.filePath(QStringLiteral(".dbus"))), "a session bus was launched");
    // Nothing the run started is left: no process has its home folder.
    const QByteArray mark = "HOME=" + QFile::encodeName(home.path()) + '\0';
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList({ QStringLiteral("[0-9]*") }, QDir::Dirs)) {
        QFile variables(proc.filePath(pid + QStringLiteral("/environ")));
        if (variables.open(QIODevice::ReadOnly))
            QVERIFY2(!('\0' + variables.readAll()).contains('\0' + mark), qPrintable(QStringLiteral("process %1 left").arg(pid)));
    }
    // A launched bus announces itself on the display as a selection.
    const passwd *user = getpwuid(geteuid());
    QFile machineId(QStringLiteral("/etc/machine-id"));
    if (user && machineId.open(QIODevice::ReadOnly)) {
        const QByteArray name = "_DBUS_SESSION_BUS_SELECTION_" + QByteArray(user->pw_name) + '_' + machineId.readAll().trimmed();
        xcb_connection_t *c = _server.connection();
        xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
            c, xcb_get_selection_owner(c, _server.atom(name.constData())), nullptr);
        QVERIFY(owner);
        const xcb_window_t ownerWindow = owner->owner;
        free(owner);
        QCOMPARE(ownerWindow, xcb_window_t(XCB_WINDOW_NONE));
    }
}

// A live bus answers the probe's questions in time: the dialog keeps it
// for screen readers and says nothing about it.
void TestLimits::answeringSessionBus()
{
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), { QStringLiteral("--session"), QStringLiteral("--fork"),
                                                  QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1") });
    if (!daemon.waitForFinished(XServer::Timeout) || daemon.exitCode() != 0)
        QSKIP("no dbus-daemon to be a session bus");
    const QList<QByteArray> lines = daemon.readAllStandardOutput().split('\n');
    QVERIFY(lines.size() >= 2);
    const qint64 daemonPid = lines.at(1).trimmed().toLongLong();
    const auto endDaemon = qScopeGuard([daemonPid] {
        if (daemonPid > 0)
            ::kill(pid_t(daemonPid), SIGTERM);
    });
    QProcessEnvironment environment = _server.environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLocal8Bit(lines.at(0).trimmed()));
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess *run = copy.start({}, environment);
    const xcb_window_t window = waitForDialog();
    QVERIFY2(window != XCB_WINDOW_NONE, "no window; " + LumivaneCopy::describe(run));
    QVERIFY(pressInto(window, "Escape"));
    QVERIFY2(LumivaneCopy::waitForExit(run, XServer::Timeout), LumivaneCopy::describe(run));
    QCOMPARE(run->exitCode(), 0);
    const QByteArray errors = run->readAllStandardError();
    QVERIFY2(!errors.contains("session bus"), errors.constData());
}

void TestLimits::processLimit_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("rest");
    QTest::newRow("/s") << QStringLiteral("/s") << false;
    QTest::newRow("/s after the pool's threads ended") << QStringLiteral("/s") << true;
    QTest::newRow("/p") << QStringLiteral("/p") << false;
    QTest::newRow("/p after the pool's threads ended") << QStringLiteral("/p") << true;
    QTest::newRow("dialog") << QString() << false;
}

void TestLimits::processLimit()
{
    QFETCH(QString, mode);
    QFETCH(bool, rest);
    if (const char *why = limitUserMissing())
        QSKIP(why);

    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QVERIFY(shareWithUser(copy));
    QProcess host;
    const QStringList arguments = modeArguments(mode, host);
    QVERIFY(mode.isEmpty() || !arguments.isEmpty());
    const xcb_window_t hostWindow =
        mode == QLatin1String("/p") ? xcb_window_t(arguments.at(1).toUInt()) : xcb_window_t(XCB_WINDOW_NONE);
    // Four tasks: the main thread, the toolkit's X event reader and one or
    // two more; the pool cannot have a thread per processor.
    QProcess run;
    run.setProcessEnvironment(_server.environment());
    run.start(QStringLiteral("prlimit"), asUser(4, copy) + arguments);
    const QRect area = mode == QLatin1String("/p") ? kHostGeometry : _screen;
    xcb_window_t window = XCB_WINDOW_NONE;
    if (mode == QLatin1String("/s"))
        window = _server.waitForWindow(_screen);
    else if (mode.isEmpty())
        window = waitForDialog();
    else
        window = hostWindow;
    QVERIFY2(window != XCB_WINDOW_NONE, "no window; " + LumivaneCopy::describe(&run));
    QVERIFY2(_server.waitForChange(area), "no frames; " + LumivaneCopy::describe(&run));

    if (rest) {
        // No frame needs the pool: the saver renders on its own thread after
        // "0", the preview rests while a window covers it. Idle pool threads
        // end after 30 s; then frames need new ones, which cannot start.
        xcb_window_t cover = XCB_WINDOW_NONE;
        if (mode == QLatin1String("/s"))
            QVERIFY(pressInto(window, "0"));
        else
            cover = _server.createWindow(kHostGeometry.adjusted(-5, -5, 5, 5));
        QVERIFY2(QTest::qWaitFor([&] { return poolThreads(run.processId()) == 0; }, 6 * XServer::Timeout),
                 "the pool's threads never ended");
        if (mode == QLatin1String("/s")) {
            QVERIFY(pressInto(window, "2"));
        } else {
            xcb_destroy_window(_server.connection(), cover);
            _server.roundTrip();
        }
        QVERIFY2(_server.waitForChange(area), "no frames after the rest; " + LumivaneCopy::describe(&run));
    }

    if (mode == QLatin1String("/p"))
        host.write("destroy\n");
    else
        QVERIFY(pressInto(window, "Escape"));
    QVERIFY2(LumivaneCopy::waitForExit(&run, XServer::Timeout), LumivaneCopy::describe(&run));
    QCOMPARE(run.exitCode(), 0);
    host.waitForFinished(XServer::Timeout);
}

QStringList TestLimits::modeArguments(const QString &mode, QProcess &host)
{
    if (mode == QLatin1String("/p")) {
        const xcb_window_t hostWindow = startHost(host);
        return hostWindow == XCB_WINDOW_NONE ? QStringList() : QStringList { mode, QString::number(hostWindow) };
    }
    return mode.isEmpty() ? QStringList() : QStringList { mode };
}

void TestLimits::startLimited(QProcess &run, const LumivaneCopy &copy, const QString &limit,
                              const QStringList &arguments)
{
    run.setProcessEnvironment(limitedEnvironment());
    run.start(QStringLiteral("prlimit"), QStringList { limit, copy.program() } + arguments);
}

QProcessEnvironment TestLimits::limitedEnvironment() const
{
    QProcessEnvironment environment = _server.environment();
    const QString asan = QStringLiteral("ASAN_OPTIONS");
    if (environment.contains(asan))
        environment.insert(asan, environment.value(asan) + QStringLiteral(":detect_leaks=0"));
    return environment;
}

bool TestLimits::shareWithUser(const LumivaneCopy &copy)
{
    return QFile::setPermissions(QFileInfo(copy.program()).absolutePath(),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                     | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
}

QStringList TestLimits::asUser(int processes, const LumivaneCopy &copy)
{
    return { QStringLiteral("--nproc=%1").arg(processes), QStringLiteral("setpriv"),
             QStringLiteral("--reuid=%1").arg(QLatin1String(kUser)),
             QStringLiteral("--regid=%1").arg(QLatin1String(kUser)), QStringLiteral("--clear-groups"),
             copy.program() };
}

const char *TestLimits::limitUserMissing()
{
    if (geteuid() != 0)
        return "needs root to run the program as another user";
    QProcess others;
    others.start(QStringLiteral("pgrep"), { QStringLiteral("-u"), QLatin1String(kUser) });
    if (!others.waitForFinished(XServer::Timeout) || others.exitCode() != 1)
        return "the test's user has processes of its own, which its process limit would count";
    return nullptr;
}

void TestLimits::tooFewProcesses_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("limit");
    for (int limit = 1; limit <= 2; ++limit) {
        for (const char *mode : { "/s", "/p", "" })
            QTest::addRow("%s at %d", *mode ? mode : "dialog", limit) << QString::fromLatin1(mode) << limit;
    }
}

// The process limit leaves no thread for the toolkit's X event reader or
// its session bus manager, without which it would wait for good: every
// mode says so in one line and ends with status 1, no window shown and no
// process of the user left.
void TestLimits::tooFewProcesses()
{
    QFETCH(QString, mode);
    QFETCH(int, limit);
    if (const char *why = limitUserMissing())
        QSKIP(why);
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QVERIFY(shareWithUser(copy));
    QProcess host;
    const QStringList arguments = modeArguments(mode, host);
    QVERIFY(mode.isEmpty() || !arguments.isEmpty());
    const QVector<xcb_window_t> before = _server.viewableTopLevels();
    QProcess run;
    run.setProcessEnvironment(limitedEnvironment());
    run.start(QStringLiteral("prlimit"), asUser(limit, copy) + arguments);
    QVERIFY2(LumivaneCopy::waitForExit(&run, LumivaneCopy::EndTimeout), LumivaneCopy::describe(&run));
    const QByteArray errors = run.readAllStandardError();
    QCOMPARE(run.exitCode(), 1);
    QVERIFY2(errors.count('\n') == 1 && errors.contains("ulimit -u"), errors.constData());
    QCOMPARE(_server.viewableTopLevels(), before);
    QVERIFY2(!limitUserMissing(), "a process of the limited run is left");
    host.close();
}

void TestLimits::tooFewDescriptors_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("limit");
    for (int limit = 6; limit <= 9; ++limit) {
        for (const char *mode : { "/s", "/p", "" }) {
            QTest::addRow("%s at %d", *mode ? mode : "dialog", limit) << QString::fromLatin1(mode) << limit;
        }
    }
}

// Too few descriptors for the toolkit to start: one line and status 1, as
// for a missing display, never an abort inside a library.
void TestLimits::tooFewDescriptors()
{
    QFETCH(QString, mode);
    QFETCH(int, limit);
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess host;
    const QStringList arguments = modeArguments(mode, host);
    QVERIFY(mode.isEmpty() || !arguments.isEmpty());
    QProcess run;
    startLimited(run, copy, QStringLiteral("--nofile=%1").arg(limit), arguments);
    QVERIFY2(LumivaneCopy::waitForExit(&run, LumivaneCopy::EndTimeout), LumivaneCopy::describe(&run));
    const QByteArray errors = run.readAllStandardError();
    QCOMPARE(run.exitCode(), 1);
    QVERIFY2(errors.count('\n') == 1 && errors.contains("file descriptors"), errors.constData());
    host.close();
}

void TestLimits::fewDescriptors_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("bus");
    QTest::newRow("dialog at 10") << QString() << 10 << false;
    QTest::newRow("dialog at 11") << QString() << 11 << false;
    QTest::newRow("dialog at 11, a session bus that answers") << QString() << 11 << true;
    QTest::newRow("/s at 10") << QStringLiteral("/s") << 10 << false;
}

// Just enough descriptors: the mode comes up, says what it does without,
// and ends on Escape (the dialog used to wait for good for a reply that
// carried a descriptor it could not receive, or abort once a session bus
// had taken the descriptors its event loop needed).
void TestLimits::fewDescriptors()
{
    QFETCH(QString, mode);
    QFETCH(int, limit);
    QFETCH(bool, bus);
    if (kSanitized)
        QSKIP("the sanitizers' type check tests memory through a pipe, and at this limit it has no descriptor for "
              "one: it takes sound objects for broken ones");
    QProcessEnvironment environment = limitedEnvironment();
    QProcess daemon;
    qint64 daemonPid = 0;
    if (bus) {
        daemon.start(QStringLiteral("dbus-daemon"), { QStringLiteral("--session"), QStringLiteral("--fork"),
                                                      QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1") });
        if (!daemon.waitForFinished(XServer::Timeout) || daemon.exitCode() != 0)
            QSKIP("no dbus-daemon to be a session bus");
        const QList<QByteArray> lines = daemon.readAllStandardOutput().split('\n');
        QVERIFY(lines.size() >= 2);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLocal8Bit(lines.at(0).trimmed()));
        daemonPid = lines.at(1).trimmed().toLongLong();
    }
    const auto endDaemon = qScopeGuard([daemonPid] {
        if (daemonPid > 0)
            ::kill(pid_t(daemonPid), SIGTERM);
    });
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess host;
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral("prlimit"),
              QStringList { QStringLiteral("--nofile=%1").arg(limit), copy.program() } + modeArguments(mode, host));
    const xcb_window_t window = mode.isEmpty() ? waitForDialog() : _server.waitForWindow(_screen);
    QVERIFY2(window != XCB_WINDOW_NONE, "no window; " + LumivaneCopy::describe(&run));
    if (!mode.isEmpty())
        QVERIFY2(_server.waitForChange(_screen), "no frames; " + LumivaneCopy::describe(&run));
    QVERIFY(pressInto(window, "Escape"));
    QVERIFY2(LumivaneCopy::waitForExit(&run, LumivaneCopy::EndTimeout), LumivaneCopy::describe(&run));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY(run.readAllStandardError().contains("without shared memory and the session bus"));
}

void TestLimits::noFileSize_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("/s") << QStringLiteral("/s");
    QTest::newRow("dialog") << QString();
}

// No file may grow (ulimit -f 0) and stderr goes to a file: the toolkit's
// warning about an unknown style cannot be written, and the mode goes on.
void TestLimits::noFileSize()
{
    QFETCH(QString, mode);
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    QProcess host;
    QProcess run;
    run.setStandardErrorFile(logs.filePath(QStringLiteral("stderr")));
    startLimited(run, copy, QStringLiteral("--fsize=0"),
                 modeArguments(mode, host) + QStringList { QStringLiteral("-style"), QStringLiteral("none-such") });
    const xcb_window_t window = mode.isEmpty() ? waitForDialog() : _server.waitForWindow(_screen);
    QVERIFY2(window != XCB_WINDOW_NONE, "no window; " + LumivaneCopy::describe(&run));
    QVERIFY(pressInto(window, "Escape"));
    QVERIFY2(LumivaneCopy::waitForExit(&run, LumivaneCopy::EndTimeout), LumivaneCopy::describe(&run));
    QCOMPARE(run.exitCode(), 0);
}

void TestLimits::smallStack_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("kibibytes");
    QTest::newRow("dialog at 64 KiB") << QString() << 64;
    // Not less: the environment and the loader use the first kibibytes
    // before the program runs, more or fewer with the environment's size.
    QTest::newRow("/s at 32 KiB") << QStringLiteral("/s") << 32;
}

// A stack size limit too small for the mode (ulimit -s): one line that
// names it and status 1, never a crash that says nothing.
void TestLimits::smallStack()
{
    QFETCH(QString, mode);
    QFETCH(int, kibibytes);
    if (kSanitized)
        QSKIP("the sanitizers' runtime sets itself up on the stack before the program's first check");
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QProcess run;
    run.setProcessEnvironment(_server.environment());
    run.start(QStringLiteral("prlimit"), QStringList { QStringLiteral("--stack=%1").arg(kibibytes * 1024), copy.program() }
                                            + (mode.isEmpty() ? QStringList() : QStringList { mode }));
    QVERIFY2(LumivaneCopy::waitForExit(&run, LumivaneCopy::EndTimeout), LumivaneCopy::describe(&run));
    const QByteArray errors = run.readAllStandardError();
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    QVERIFY2(errors.count('\n') == 1 && errors.contains("stack size limit is " + QByteArray::number(kibibytes) + " KiB"),
             errors.constData());
}

// A settings file the user may not read: the saver comes up late (the read
// is tried again for a while) with the defaults, and says why on stderr.
void TestLimits::unreadableSettings()
{
    if (geteuid() != 0)
        QSKIP("needs root to run the program as another user");
    LumivaneCopy copy;
    QVERIFY(copy.isValid());
    QVERIFY(shareWithUser(copy));
    QVERIFY(copy.writeSettings("[General]\nColor1=#ff0000\n"));
    QVERIFY(QFile::setPermissions(copy.settingsFile(), QFile::ReadOwner | QFile::WriteOwner));
    QProcess run;
    run.setProcessEnvironment(_server.environment());
    run.start(QStringLiteral("setpriv"), { QStringLiteral("--reuid=%1").arg(QLatin1String(kUser)),
                                           QStringLiteral("--regid=%1").arg(QLatin1String(kUser)),
                                           QStringLiteral("--clear-groups"), copy.program(), QStringLiteral("/s") });
    const xcb_window_t window = _server.waitForWindow(_screen);
    QVERIFY2(window != XCB_WINDOW_NONE, "no window; " + LumivaneCopy::describe(&run));
    QVERIFY(pressInto(window, "Escape"));
    QVERIFY2(LumivaneCopy::waitForExit(&run, LumivaneCopy::EndTimeout), LumivaneCopy::describe(&run));
    QCOMPARE(run.exitCode(), 0);
    const QByteArray errors = run.readAllStandardError();
    QVERIFY2(errors.count("settings file") == 1 && errors.contains(QFile::encodeName(copy.settingsFile()))
                 && errors.contains("cannot be read"),
             errors.constData());
}

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_e2e_limits.moc"
