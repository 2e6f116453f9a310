// SPDX-License-Identifier: MIT
// The session message bus on X11 desktops: D-Bus, named by
// DBUS_SESSION_BUS_ADDRESS, or listening in the user's runtime folder.
#include "sessionbus.h"

#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// The first line of the authentication the bus waits for before it says
// anything: a NUL byte, then AUTH EXTERNAL with the user id in hex digits.
std::string authRequest()
{
    char uid[32];
    std::snprintf(uid, sizeof uid, "%u", unsigned(getuid()));
    std::string request(1, '\0');
    request += "AUTH EXTERNAL ";
    static const char hexDigits[] = "0123456789abcdef";
    for (const char *c = uid; *c; ++c) {
        request += hexDigits[(unsigned char)(*c) >> 4];
        request += hexDigits[(unsigned char)(*c) & 0xF];
    }
    return request + "\r\n";
}

// Appends the bus protocol's padding up to a multiple of alignment.
void pad(std::string *message, std::size_t alignment)
{
    while (message->size() % alignment)
        *message += '\0';
}

// The header fields of a method call, by the protocol's codes.
const char kPathField = 1;
const char kInterfaceField = 2;
const char kMemberField = 3;
const char kDestinationField = 6;

// The protocol's 32-bit number, in the little-endian order the message
// declares.
void appendNumber(std::string *message, std::uint32_t number)
{
    for (int shift = 0; shift < 32; shift += 8)
        *message += char((number >> shift) & 0xFF);
}

// One header field of a method call: its code, a one-letter signature
// ("s" or "o") and the string value, each aligned as the protocol wants.
void appendField(std::string *message, char code, char type, const std::string &value)
{
    pad(message, 8);
    *message += code;
    *message += '\1';
    *message += type;
    *message += '\0';
    appendNumber(message, std::uint32_t(value.size()));
    *message += value;
    *message += '\0';
}

// The bus's own Hello method call, the first message every client sends
// after BEGIN; the bus answers it with the client's unique name.
std::string helloCall()
{
    std::string message;
    message += 'l'; // little-endian numbers
    message += '\1'; // a method call
    message += '\0'; // no flags
    message += '\1'; // protocol version
    appendNumber(&message, 0); // no body
    appendNumber(&message, 1); // the serial number
    std::string fields;
    const std::string bus = "org.freedesktop.DBus";
    appendField(&fields, kPathField, 'o', "/org/freedesktop/DBus");
    appendField(&fields, kDestinationField, 's', bus);
    appendField(&fields, kInterfaceField, 's', bus);
    appendField(&fields, kMemberField, 's', "Hello");
    // The fields start at offset 16, a multiple of 8, so their own
    // alignment holds within the whole message.
    appendNumber(&message, std::uint32_t(fields.size()));
    message += fields;
    pad(&message, 8);
    return message;
}

bool sendAll(int fd, const std::string &data, std::chrono::steady_clock::time_point deadline)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        if (!waitFor(fd, POLLOUT, deadline))
            return false;
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n > 0)
            sent += std::size_t(n);
    }
    return true;
}

enum class Reply { Line, Closed, Silent };

// The bus's answer to the authentication, up to its line end.
Reply readLine(int fd, std::string *line, std::chrono::steady_clock::time_point deadline)
{
    // A line of the protocol is short; a longer one is no bus's.
    const std::size_t kLongest = 512;
    while (line->find("\r\n") == std::string::npos && line->size() < kLongest) {
        if (!waitFor(fd, POLLIN, deadline))
            return Reply::Silent;
        char buffer[256];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return Reply::Closed;
        if (n > 0)
            line->append(buffer, std::size_t(n));
    }
    return Reply::Line;
}

// The conversation on a socket whose connection was started.
Probe converse(int fd, std::chrono::steady_clock::time_point deadline)
{
    if (!waitFor(fd, POLLOUT, deadline))
        return Probe::Silent;
    int error = 0;
    socklen_t size = sizeof error;
    const std::string request = authRequest();
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0
        || send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return Probe::Unreachable;
    std::string answer;
    switch (readLine(fd, &answer, deadline)) {
    case Reply::Silent:
        return Probe::Silent;
    case Reply::Closed:
        return Probe::Answered;
    case Reply::Line:
        break;
    }
    if (answer.compare(0, 3, "OK ") != 0)
        return Probe::Answered;
    // A bus that hangs up here ends the library's wait too.
    if (!sendAll(fd, "BEGIN\r\n" + helloCall(), deadline))
        return std::chrono::steady_clock::now() < deadline ? Probe::Answered : Probe::Silent;
    return waitFor(fd, POLLIN, deadline) ? Probe::Answered : Probe::Silent;
}

// Connects the non-blocking socket fd and asks the bus what every client
// asks first: authentication, then Hello. An answer to Hello, or any end
// to the conversation (a refusal, a closed connection), ends the bus
// library's wait as well; a bus that takes the connection, or keeps it
// pending, and goes silent at any step is silent: the library would wait
// on it without a time limit. The socket is closed.
Probe handshake(int fd, const sockaddr *address, socklen_t length, std::chrono::steady_clock::time_point deadline)
{
    Probe result = Probe::Unreachable;
    if (connect(fd, address, length) == 0 || errno == EINPROGRESS || errno == EAGAIN)
        result = converse(fd, deadline);
    close(fd);
    return result;
}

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
    return handshake(fd, reinterpret_cast<const sockaddr *>(&address), length, deadline);
}

// Each address the host name resolves to, in order, as the bus library
// tries them: the first one that is not unreachable decides.
Probe probeTcp(const std::string &entry, std::chrono::steady_clock::time_point deadline)
{
    addrinfo hints {};
    const std::string family = addressValue(entry, "family");
    hints.ai_family = family == "ipv4" ? AF_INET : family == "ipv6" ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    std::string host = addressValue(entry, "host");
    if (host.empty())
        host = "localhost";
    const std::string port = addressValue(entry, "port");
    addrinfo *found = nullptr;
    if (port.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return Probe::Unreachable;
    Probe result = Probe::Unreachable;
    for (const addrinfo *at = found; at && result == Probe::Unreachable; at = at->ai_next) {
        const int fd = socket(at->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd >= 0)
            result = handshake(fd, at->ai_addr, at->ai_addrlen, deadline);
    }
    freeaddrinfo(found);
    return result;
}

// The bus's socket in the user's runtime folder, where the bus library
// looks when no address is named: the user's own socket, or "".
std::string runtimeBusPath()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/')
        return {};
    const std::string path = std::string(runtime) + "/bus";
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != getuid())
        return {};
    return path;
}

// One entry of an address list; Unreachable also for a transport that
// would start a bus of its own (autolaunch), Answered for one this cannot
// ask, which is left to the toolkit.
Probe probeEntry(const std::string &entry, std::chrono::steady_clock::time_point deadline)
{
    const std::string transport = entry.substr(0, entry.find(':'));
    if (transport == "unix") {
        if (addressValue(entry, "runtime") == "yes")
            return probeUnix(runtimeBusPath(), false, deadline);
        const std::string path = addressValue(entry, "path");
        return path.empty() ? probeUnix(addressValue(entry, "abstract"), true, deadline)
                            : probeUnix(path, false, deadline);
    }
    if (transport == "tcp" || transport == "nonce-tcp")
        return probeTcp(entry, deadline);
    if (transport == "autolaunch" || entry.empty())
        return Probe::Unreachable;
    return Probe::Answered;
}

} // namespace

namespace Platform {

void keepOffSessionBus()
{
    // A transport the bus library knows and refuses at once; being set, it
    // also keeps the library from starting a bus of its own.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

SessionBus sessionBusState(int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    const char *named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    Probe probe = Probe::Unreachable;
    if (!named || !*named) {
        probe = probeUnix(runtimeBusPath(), false, deadline);
    } else {
        // The entries are tried in order, as the bus library does; the
        // first one that accepts is the one it would use.
        const std::string addresses(named);
        std::size_t start = 0;
        while (probe == Probe::Unreachable && start <= addresses.size()) {
            std::size_t end = addresses.find(';', start);
            if (end == std::string::npos)
                end = addresses.size();
            probe = probeEntry(addresses.substr(start, end - start), deadline);
            start = end + 1;
        }
    }
    switch (probe) {
    case Probe::Answered:
        return SessionBus::Answers;
    case Probe::Silent:
        return SessionBus::Silent;
    case Probe::Unreachable:
        break;
    }
    return SessionBus::Missing;
}

} // namespace Platform
