// SPDX-License-Identifier: MIT
// The session message bus on X11 desktops: D-Bus, named by
// DBUS_SESSION_BUS_ADDRESS, or started on demand when that is unset.
#include "platform.h"

#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The bus address's value escaping: %xx stands for the byte xx.
std::string unescape(const std::string &value)
{
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            result += char(std::strtol(value.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            result += value[i];
        }
    }
    return result;
}

// The value of key in one address entry ("unix:path=/x,guid=..."), or "".
std::string addressValue(const std::string &entry, const std::string &key)
{
    std::size_t at = entry.find(':');
    while (at != std::string::npos) {
        const std::size_t start = at + 1;
        const std::size_t end = entry.find(',', start);
        const std::string pair = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (pair.compare(0, key.size() + 1, key + "=") == 0)
            return unescape(pair.substr(key.size() + 1));
        at = end;
    }
    return {};
}

enum class Probe { Answered, Silent, Unreachable };

bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd poller { fd, events, 0 };
        const int ready = poll(&poller, 1, int(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Connects to a Unix socket bus and starts the authentication the bus
// answers first; any answer at all counts.
Probe probeUnix(const std::string &path, bool abstract, std::chrono::steady_clock::time_point deadline)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof(address.sun_path))
        return Probe::Unreachable;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Probe::Unreachable;
    Probe result = Probe::Silent;
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0 && errno != EAGAIN && errno != EINPROGRESS) {
        result = Probe::Unreachable;
    } else {
        char hexUid[32];
        std::snprintf(hexUid, sizeof hexUid, "%u", unsigned(getuid()));
        std::string request(1, '\0');
        request += "AUTH EXTERNAL ";
        static const char hexDigits[] = "0123456789abcdef";
        for (const char *c = hexUid; *c; ++c) {
            request += hexDigits[(unsigned char)(*c) >> 4];
            request += hexDigits[(unsigned char)(*c) & 0xF];
        }
        request += "\r\n";
        char reply[64];
        if (waitFor(fd, POLLOUT, deadline)
            && send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())
            && waitFor(fd, POLLIN, deadline) && recv(fd, reply, sizeof reply, 0) > 0)
            result = Probe::Answered;
    }
    close(fd);
    return result;
}

} // namespace

namespace Platform {

void keepOffSessionBus()
{
    // A transport the bus library knows and refuses at once; being set, it
    // also keeps the library from starting a bus of its own.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

bool sessionBusAnswers(int milliseconds)
{
    const char *named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!named || !*named)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The entries are tried in order, as the bus library does; the first
    // one that accepts is the one it would use.
    const std::string addresses(named);
    std::size_t start = 0;
    while (start <= addresses.size()) {
        std::size_t end = addresses.find(';', start);
        if (end == std::string::npos)
            end = addresses.size();
        const std::string entry = addresses.substr(start, end - start);
        start = end + 1;
        Probe probe = Probe::Unreachable;
        if (entry.compare(0, 5, "unix:") == 0) {
            const std::string path = addressValue(entry, "path");
            const std::string abstract = addressValue(entry, "abstract");
            probe = probeUnix(path.empty() ? abstract : path, path.empty(), deadline);
        } else if (!entry.empty()) {
            // A transport this cannot ask: left to the toolkit.
            return true;
        }
        if (probe != Probe::Unreachable)
            return probe == Probe::Answered;
    }
    return true;
}

} // namespace Platform
