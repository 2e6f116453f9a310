// SPDX-License-Identifier: MIT
// X11 side of what is settled before the toolkit starts: whether its
// display can be opened, and what it loads as it starts.
#include "startup.h"
#include "sessionbus.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <xcb/xcb.h>

namespace Platform {

namespace {

// Descriptors the toolkit takes as it starts and runs: the X connection,
// the event loops' wake-ups, the font configuration and the icon caches.
// With fewer it aborts as it starts, in a library that cannot be asked to
// do without.
const int kDescriptorsToStart = 7;
// Below this many free descriptors the toolkit's window buffers in shared
// memory are left out: the X server hands over each segment as a
// descriptor, and one that cannot be received leaves the toolkit waiting
// for good for the reply it came in. So is the session bus: its connection
// and the thread that serves it take descriptors the toolkit then lacks
// for its own event loop, and it aborts.
const int kDescriptorsForSharedMemory = 24;

// Threads the toolkit starts beside the main one and cannot do without: the
// reader of the X connection (without it no input arrives) and the session
// bus's manager, which even a bus kept off needs; the toolkit waits for good
// for one that could not start.
const int kThreadsToStart = 2;

// Where the threads of a trial wait until all of them are counted.
struct Gate
{
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
};

void *waitAtGate(void *data)
{
    auto *gate = static_cast<Gate *>(data);
    std::unique_lock<std::mutex> hold(gate->lock);
    gate->opened.wait(hold, [gate] { return gate->open; });
    return nullptr;
}

// How many threads can run beside this one at once (the process limit,
// ulimit -u, counts every thread of the user), tried up to enough.
int threadsThatStart(int enough)
{
    Gate gate;
    std::vector<pthread_t> threads;
    for (int i = 0; i < enough; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, waitAtGate, &gate) != 0)
            break;
        threads.push_back(thread);
    }
    {
        std::lock_guard<std::mutex> hold(gate.lock);
        gate.open = true;
    }
    gate.opened.notify_all();
    for (pthread_t thread : threads)
        pthread_join(thread, nullptr);
    return int(threads.size());
}

// How many descriptors below the limit are free, counted up to enough.
int freeDescriptors(int enough)
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return enough;
    int found = 0;
    for (rlim_t fd = 0; fd < limit.rlim_cur && found < enough; ++fd) {
        if (fcntl(int(fd), F_GETFD) == -1 && errno == EBADF)
            ++found;
    }
    return found;
}

// The toolkit's platform: the one the command line names, else
// QT_QPA_PLATFORM, else the X11 one ("xcb").
QByteArray platformName(const char *named)
{
    if (named)
        return named;
    const QByteArray fromEnvironment = qgetenv("QT_QPA_PLATFORM");
    return fromEnvironment.isEmpty() ? QByteArray("xcb") : fromEnvironment;
}

// Whether the X server named (null: by DISPLAY) accepts a connection.
bool displayAnswers(const char *name)
{
    xcb_connection_t *c = xcb_connect(name, nullptr);
    const bool answers = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return answers;
}

} // namespace

std::string missingDisplay(const char *platformOption, const char *displayOption)
{
    QByteArray missing;
    for (const QByteArray &platform : platformName(platformOption).split(';')) {
        QByteArray why;
        if (platform.startsWith("xcb")) {
            const char *named = displayOption;
            if (!named && qEnvironmentVariableIsEmpty("DISPLAY"))
                why = "DISPLAY is not set";
            else if (!displayAnswers(named))
                why = "the X display " + (named ? QByteArray(named) : qgetenv("DISPLAY")) + " does not answer";
        } else if (platform.startsWith("wayland")) {
            if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
                why = "WAYLAND_DISPLAY is not set";
        }
        if (why.isEmpty())
            return {};
        if (missing.isEmpty())
            missing = why;
    }
    return missing.toStdString();
}

std::string prepareForLimits()
{
    // A write past the file size limit (ulimit -f), such as a warning to a
    // stderr redirected into a file, fails like any other failed write
    // rather than ending the process.
    std::signal(SIGXFSZ, SIG_IGN);

    const int available = freeDescriptors(kDescriptorsForSharedMemory);
    if (available < kDescriptorsToStart) {
        return "too few file descriptors to start: " + std::to_string(available) + " free below the limit (ulimit -n), "
            + std::to_string(kDescriptorsToStart) + " needed";
    }
    const int threads = threadsThatStart(kThreadsToStart);
    if (threads < kThreadsToStart) {
        return "the process limit (ulimit -u) leaves " + std::to_string(threads) + " of the "
            + std::to_string(kThreadsToStart) + " threads the toolkit needs to start";
    }
    if (available < kDescriptorsForSharedMemory) {
        std::fprintf(stderr,
                     "Lumivane: only %d file descriptors free; going on without shared memory and the session bus"
                     " (no screen reader)\n",
                     available);
        qputenv("QT_XCB_NO_MITSHM", "1");
        keepOffSessionBus();
    }
    return {};
}

void leaveOutOpenGl()
{
    // Without this, Qt's X11 platform loads a GL driver as it starts (where
    // there is only Mesa's software one, with a compiler library of a
    // hundred megabytes): about half of the time from the start to the
    // first frame. A value the user set is kept.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

bool answersTerminal()
{
    return true;
}

} // namespace Platform
