#include "SessionBus.h"

#include "Bootstrap.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* AddressVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* AccessibilityVariable = "AT_SPI_BUS_ADDRESS";

// One entry of an address list that a client connects to: "unix:path=/run/user/1000/bus,guid=...",
// "unix:abstract=/tmp/dbus-x", "tcp:host=localhost,port=4711", "nonce-tcp:host=...,port=...,noncefile=/tmp/n".
struct Entry {
    std::string transport;
    std::map<std::string, std::string, std::less<>> keys;

    std::string operator[](std::string_view key) const {
        const auto found = keys.find(key);
        return found == keys.end() ? std::string() : found->second;
    }
};

// D-Bus escapes bytes in address values as %XX.
std::string Unescape(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        unsigned char byte = 0;
        // Both characters after the percent sign must be hex digits, or it is kept as it stands:
        // "%2f" becomes "/", while "%zz" and a trailing "%2" stay unchanged.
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

std::vector<Entry> EntriesOf(std::string_view addresses) {
    std::vector<Entry> entries;
    while (!addresses.empty()) {
        const std::size_t end = std::min(addresses.find(';'), addresses.size());
        std::string_view text = addresses.substr(0, end);
        addresses.remove_prefix(std::min(end + 1, addresses.size()));
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        Entry entry{std::string(text.substr(0, colon)), {}};
        text.remove_prefix(colon + 1);
        while (!text.empty()) {
            const std::size_t comma = std::min(text.find(','), text.size());
            const std::string_view pair = text.substr(0, comma);
            text.remove_prefix(std::min(comma + 1, text.size()));
            if (const std::size_t equals = pair.find('='); equals != std::string_view::npos) {
                entry.keys.emplace(pair.substr(0, equals), Unescape(pair.substr(equals + 1)));
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// A variable that is set wins even when empty; it then yields no sockets, and the bus counts as
// silent. The fallback must be a socket owned by this user.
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

// Waits until the socket is ready for `events`, or the deadline.
bool Ready(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd ready{fd, events, 0};
        const int got = ::poll(&ready, 1, static_cast<int>(left));
        if (got > 0) {
            return true;
        }
        if (got < 0 && errno != EINTR) {
            return false;
        }
    }
}

// A connection to the entry, made or still being made; none when nothing listens there. A UNIX socket whose queue of
// connections is full gives a connection that never answers: nobody takes them.
struct Connection {
    int fd = -1;
    bool pending = false;
};

std::optional<Connection> ConnectUnix(const Entry& entry) {
    const bool abstract = !entry["abstract"].empty();
    const std::string path = abstract ? entry["abstract"] : entry["path"];
    sockaddr_un address{};
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path + offset, path.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        return Connection{fd, false};
    }
    if (errno == EAGAIN) {
        return Connection{fd, true};
    }
    ::close(fd);
    return std::nullopt;
}

std::optional<Connection> ConnectTcp(const Entry& entry, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = entry["family"] == "ipv4" ? AF_INET : entry["family"] == "ipv6" ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    const std::string host = entry["host"].empty() ? "localhost" : entry["host"];
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), entry["port"].c_str(), &hints, &found) != 0) {
        return std::nullopt;
    }
    std::optional<Connection> made;
    for (const addrinfo* at = found; at != nullptr && !made; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
        if (fd < 0) {
            continue;
        }
        int error = 0;
        socklen_t size = sizeof error;
        if (::connect(fd, at->ai_addr, at->ai_addrlen) == 0) {
            made = Connection{fd, false};
        } else if (errno != EINPROGRESS) {
            ::close(fd);
        } else if (!Ready(fd, POLLOUT, deadline)) {
            // Neither taken nor refused in time: a host that drops what is sent to it.
            made = Connection{fd, true};
        } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
            made = Connection{fd, false};
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return made;
}

// The bytes a nonce-tcp client sends first, or none when the file cannot be read: libdbus then gives up on the
// entry at once.
std::optional<std::string> Nonce(const Entry& entry) {
    const int fd = ::open(entry["noncefile"].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    char nonce[16];
    const ssize_t got = ::read(fd, nonce, sizeof nonce);
    ::close(fd);
    return got == static_cast<ssize_t>(sizeof nonce) ? std::optional<std::string>(std::string(nonce, sizeof nonce))
                                                     : std::nullopt;
}

bool SendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t put = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put > 0) {
            sent += static_cast<std::size_t>(put);
        } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else if (!Ready(fd, POLLOUT, deadline)) {
            return false;
        }
    }
    return true;
}

// The first line the bus sends, without its "\r\n"; none when it sends none before the deadline or hangs up.
std::optional<std::string> ReadLine(int fd, Clock::time_point deadline) {
    std::string line;
    while (!line.ends_with("\r\n")) {
        char bytes[256];
        if (!Ready(fd, POLLIN, deadline)) {
            return std::nullopt;
        }
        const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            return std::nullopt;
        }
        line.append(bytes, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    return line.substr(0, line.size() - 2);
}

// The bus's Hello, the first call of every client, as a little-endian method call without arguments, serial 1.
std::string HelloMessage() {
    std::string message{'l', 1, 0, 1};
    const auto align = [&](std::size_t to) { message.resize((message.size() + to - 1) / to * to, '\0'); };
    const auto number = [&](std::uint32_t value) {
        align(4);
        for (int shift = 0; shift < 32; shift += 8) {
            message += static_cast<char>((value >> shift) & 0xFF);
        }
    };
    number(0); // the body's length
    number(1); // the serial
    const std::size_t fieldsLength = message.size();
    number(0); // the header fields' length, filled in below
    const std::size_t fieldsStart = message.size();
    for (const auto& [code, type, value] : {std::tuple{1, 'o', "/org/freedesktop/DBus"},
                                            {6, 's', "org.freedesktop.DBus"},
                                            {2, 's', "org.freedesktop.DBus"},
                                            {3, 's', "Hello"}}) {
        align(8);
        message += static_cast<char>(code);
        message += std::string{'\1', type, '\0'}; // the variant's signature
        number(static_cast<std::uint32_t>(std::strlen(value)));
        message.append(value, std::strlen(value) + 1);
    }
    const auto fields = static_cast<std::uint32_t>(message.size() - fieldsStart);
    for (int i = 0; i < 4; ++i) {
        message[fieldsLength + static_cast<std::size_t>(i)] = static_cast<char>((fields >> (8 * i)) & 0xFF);
    }
    align(8);
    return message;
}

// Whether the bus answers as a client needs it to: its authentication, and once that is done its Hello. A stopped
// bus answers neither; a proxy whose bus has hung (a sandbox's) answers the first and never the second. A bus that
// refuses us answers, and so does one that hangs up after the Hello: neither keeps a client waiting.
bool Converses(int fd, const std::optional<std::string>& nonce, Clock::time_point deadline) {
    std::string uid;
    for (const char digit : std::to_string(::getuid())) {
        constexpr char Hex[] = "0123456789abcdef";
        uid += Hex[static_cast<unsigned char>(digit) >> 4];
        uid += Hex[static_cast<unsigned char>(digit) & 0xF];
    }
    if (!SendAll(fd, nonce.value_or("") + '\0' + "AUTH EXTERNAL " + uid + "\r\n", deadline)) {
        return false;
    }
    const std::optional<std::string> reply = ReadLine(fd, deadline);
    if (!reply) {
        return false;
    }
    if (!reply->starts_with("OK ")) {
        return true;
    }
    return SendAll(fd, "BEGIN\r\n" + HelloMessage(), deadline) && Ready(fd, POLLIN, deadline);
}

// Whether the entry names a place a client connects to, of a kind that is asked.
bool Asked(const Entry& entry) {
    return (entry.transport == "unix" && (!entry["path"].empty() || !entry["abstract"].empty())) ||
           ((entry.transport == "tcp" || entry.transport == "nonce-tcp") && !entry["port"].empty());
}

// None when nothing listens at the entry. Otherwise whether it answers in time.
std::optional<bool> Answers(const Entry& entry, Clock::time_point deadline) {
    std::optional<std::string> nonce;
    std::optional<Connection> connection;
    if (entry.transport == "unix") {
        connection = ConnectUnix(entry);
    } else if (entry.transport == "tcp" || (nonce = Nonce(entry))) {
        connection = ConnectTcp(entry, deadline);
    }
    if (!connection) {
        return std::nullopt;
    }
    const bool answered = !connection->pending && Converses(connection->fd, nonce, deadline);
    ::close(connection->fd);
    return answered;
}

// Whether the bus at the address list answers before the deadline; none when the list names no entry of a kind that
// is asked. libdbus takes the first entry it can connect to, and waits for that one.
std::optional<bool> AnswersBefore(const std::string& addresses, Clock::time_point deadline) {
    bool asked = false;
    for (const Entry& entry : EntriesOf(addresses)) {
        if (!Asked(entry)) {
            continue;
        }
        asked = true;
        if (const std::optional<bool> answered = Answers(entry, deadline)) {
            return *answered;
        }
    }
    return asked ? std::optional<bool>(false) : std::nullopt;
}

// Whether a bus named there would keep a connection waiting: the entry it would use does not answer, or none of its
// entries listens.
bool Silent(const std::string& addresses, Clock::time_point deadline) {
    return !addresses.empty() && addresses != bootstrap::NoBusAddress &&
           !AnswersBefore(addresses, deadline).value_or(true);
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
    // A bus that is not named at all is left to the module loader, and bootstrap::NoBusAddress was decided on by
    // whoever started us; neither is asked.
    if (Silent(Variable(AddressVariable), deadline)) {
        ::setenv(AddressVariable, bootstrap::NoBusAddress, 1);
        silent.emplace_back("session bus");
    }
    const std::string named = Variable(AccessibilityVariable);
    const std::string accessibility = named.empty() ? displayAccessibilityBus : named;
    if (Silent(accessibility, deadline)) {
        // Named, it is the only accessibility bus Qt connects to.
        ::setenv(AccessibilityVariable, bootstrap::NoBusAddress, 1);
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

} // namespace vantrel
