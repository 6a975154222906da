#include "SessionBus.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace vantrel::console {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* AddressVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* AccessibilityVariable = "AT_SPI_BUS_ADDRESS";

struct SocketAddress {
    std::string path;
    bool abstract = false;
};

// D-Bus escapes bytes in address values as %XX.
std::string Unescape(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        unsigned char byte = 0;
        if (value[i] == '%' && i + 2 < value.size() &&
            std::from_chars(value.data() + i + 1, value.data() + i + 3, byte, 16).ptr == value.data() + i + 3) {
            text += static_cast<char>(byte);
            i += 2;
        } else {
            text += value[i];
        }
    }
    return text;
}

// The UNIX socket entries of an address list: "unix:path=/run/user/1000/bus;unix:abstract=/tmp/dbus-x,guid=..."
std::vector<SocketAddress> SocketsOf(std::string_view addresses) {
    std::vector<SocketAddress> sockets;
    while (!addresses.empty()) {
        const std::size_t end = std::min(addresses.find(';'), addresses.size());
        std::string_view entry = addresses.substr(0, end);
        addresses.remove_prefix(std::min(end + 1, addresses.size()));
        if (!entry.starts_with("unix:")) {
            continue;
        }
        entry.remove_prefix(5);
        while (!entry.empty()) {
            const std::size_t comma = std::min(entry.find(','), entry.size());
            const std::string_view pair = entry.substr(0, comma);
            entry.remove_prefix(std::min(comma + 1, entry.size()));
            for (const auto& [key, abstract] : {std::pair{std::string_view("path="), false}, {"abstract=", true}}) {
                if (pair.starts_with(key)) {
                    sockets.push_back({Unescape(pair.substr(key.size())), abstract});
                }
            }
        }
    }
    return sockets;
}

std::optional<std::string> BusAddress() {
    if (const char* named = std::getenv(AddressVariable)) {
        return named;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (runtime == nullptr || *runtime == '\0') {
        return std::nullopt;
    }
    const std::string bus = std::string(runtime) + "/bus";
    if (::stat(bus.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != ::getuid()) {
        return std::nullopt;
    }
    return "unix:path=" + bus;
}

// Waits until the socket has something to read, or the deadline.
bool Readable(int fd, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd ready{fd, POLLIN, 0};
        const int got = ::poll(&ready, 1, static_cast<int>(left));
        if (got > 0) {
            return true;
        }
        if (got < 0 && errno != EINTR) {
            return false;
        }
    }
}

// None when nothing listens there. Otherwise whether the bus gave any answer to an EXTERNAL authentication ("OK
// <guid>", "REJECTED ..."): a bus that answers at all answers in time, and a stopped one never does.
std::optional<bool> Answers(const SocketAddress& socketAddress, Clock::time_point deadline) {
    sockaddr_un address{};
    const std::size_t offset = socketAddress.abstract ? 1 : 0;
    if (socketAddress.path.empty() || socketAddress.path.size() + offset >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    socketAddress.path.copy(address.sun_path + offset, socketAddress.path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socketAddress.path.size() +
                                               (socketAddress.abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<bool> answered;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        std::string uid;
        for (const char digit : std::to_string(::getuid())) {
            constexpr char Hex[] = "0123456789abcdef";
            uid += Hex[static_cast<unsigned char>(digit) >> 4];
            uid += Hex[static_cast<unsigned char>(digit) & 0xF];
        }
        const std::string request = std::string(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
        char reply[256];
        answered = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
                   Readable(fd, deadline) && ::recv(fd, reply, sizeof reply, 0) > 0;
    } else if (errno == EAGAIN) {
        // Its queue of connections is full: nobody takes them.
        answered = false;
    }
    ::close(fd);
    return answered;
}

// Whether the bus at the address list answers before the deadline; none when the list names no UNIX socket, which
// is all that is asked. libdbus takes the first entry it can connect to, and waits for that one.
std::optional<bool> AnswersBefore(const std::string& addresses, Clock::time_point deadline) {
    const std::vector<SocketAddress> sockets = SocketsOf(addresses);
    for (const SocketAddress& socket : sockets) {
        if (const std::optional<bool> answered = Answers(socket, deadline)) {
            return *answered;
        }
    }
    return sockets.empty() ? std::nullopt : std::optional<bool>(false);
}

// Whether a bus named there would keep a connection waiting: one of its UNIX sockets is asked and does not answer,
// or none of them listens.
bool Silent(const std::string& addresses, Clock::time_point deadline) {
    return !addresses.empty() && addresses != NoSessionBus && !AnswersBefore(addresses, deadline).value_or(true);
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

bool SessionBusAnswers(std::chrono::milliseconds bound) {
    const std::optional<std::string> address = BusAddress();
    return address && AnswersBefore(*address, Clock::now() + bound).value_or(false);
}

std::string KeepOffSilentBuses(const std::string& displayAccessibilityBus, std::chrono::milliseconds bound) {
    const Clock::time_point deadline = Clock::now() + bound;
    std::vector<std::string> silent;
    // A bus that is not named at all is left to the module loader, and NoSessionBus was decided on by whoever started
    // us; neither is asked.
    if (Silent(Variable(AddressVariable), deadline)) {
        ::setenv(AddressVariable, NoSessionBus, 1);
        silent.emplace_back("session bus");
    }
    const std::string named = Variable(AccessibilityVariable);
    const std::string accessibility = named.empty() ? displayAccessibilityBus : named;
    if (Silent(accessibility, deadline)) {
        // Named, it is the only accessibility bus Qt connects to.
        ::setenv(AccessibilityVariable, NoSessionBus, 1);
        silent.emplace_back("accessibility bus");
    }
    switch (silent.size()) {
    case 0:
        return {};
    case 1:
        return "The " + silent[0] + " did not answer: going on without it.";
    default:
        return "The " + silent[0] + " and the " + silent[1] + " did not answer: going on without them.";
    }
}

} // namespace vantrel::console
