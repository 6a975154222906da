/*
 * Puts a bus into the requested state in the constructor and takes it down in the destructor. The
 * kinds that only need a socket get it from listenAt, which also composes the address; the others
 * run a dbus-daemon through StartServer and take the address it prints. A server_ or listening_ of
 * -1 means there is nothing of that sort to end.
 */
#include "TestBus.h"

#include "Processes.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vantrel::test {

namespace {

constexpr const char* Guid = "0123456789abcdef0123456789abcdef";

// Answers each connection's authentication as a bus does, then takes in what comes and answers nothing. Runs in a
// child of its own until it is killed.
[[noreturn]] void AuthenticateOnly(int listening, const std::string& ok) {
    for (;;) {
        const int client = ::accept(listening, nullptr, nullptr);
        char byte = 0;
        // Reads the client's first line without looking at its content, so whatever mechanism it
        // asks for gets the same OK. The client then stays open while the loop goes back to
        // accept.
        while (client >= 0 && ::read(client, &byte, 1) == 1 && byte != '\n') {
        }
        if (client >= 0 && ::write(client, ok.data(), ok.size()) < 0) {
            ::close(client);
        }
    }
}

} // namespace

TestBus::TestBus(const std::string& socket, BusKind kind, BusTransport transport)
    : socket_(socket) {
    switch (kind) {
    case BusKind::NotListening:
        // Listening first yields an address of the real form, for TCP with a port the system has
        // just given out; closing the socket then leaves nobody behind it.
        listenAt(transport);
        ::close(listening_);
        listening_ = -1;
        ::unlink(socket_.c_str());
        return;
    case BusKind::NeverAccepted:
        listenAt(transport);
        return;
    case BusKind::Authenticating: {
        listenAt(transport);
        const std::string ok = std::string("OK ") + Guid + "\r\n";
        // The child inherits the listening socket and serves it; the parent keeps its own copy
        // until the destructor.
        server_ = ::fork();
        if (server_ == 0) {
            AuthenticateOnly(listening_, ok);
        }
        return;
    }
    case BusKind::Answering:
    case BusKind::Stopped:
        break;
    }
    // Port 0 lets the daemon choose a free port, so the usable address is known only from what it
    // prints on descriptor 3.
    const std::string listen = transport == BusTransport::Unix ? "unix:path=" + socket
                               : transport == BusTransport::Tcp
                                   ? std::string("tcp:host=127.0.0.1,bind=127.0.0.1,port=0")
                                   : std::string("nonce-tcp:host=127.0.0.1,bind=127.0.0.1,port=0");
    const StartedServer daemon = StartServer(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + listen, "--print-address=3"}, 3);
    server_ = daemon.pid;
    address_ = daemon.said;
    // Stopped only after its address has been read, since a daemon stopped earlier would leave
    // StartServer waiting. The pid check matters: kill with -1 would signal every process the user
    // may signal.
    if (kind == BusKind::Stopped && server_ > 0) {
        ::kill(server_, SIGSTOP);
    }
}

TestBus::~TestBus() {
    // A stopped daemon acts on SIGTERM only once it is continued; without SIGCONT the waitpid
    // would hang.
    if (server_ > 0) {
        ::kill(server_, SIGCONT);
        ::kill(server_, SIGTERM);
        ::waitpid(server_, nullptr, 0);
    }
    if (listening_ >= 0) {
        ::close(listening_);
    }
    ::unlink(socket_.c_str());
}

void TestBus::listenAt(BusTransport transport) {
    if (transport == BusTransport::Unix) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte less than the array, which starts zeroed, so the path keeps its ending NUL.
        socket_.copy(address.sun_path, sizeof address.sun_path - 1);
        listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        address_ = "unix:path=" + socket_ + ",guid=" + Guid;
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = sizeof address;
        ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length);
        address_ = std::string(transport == BusTransport::Tcp ? "tcp" : "nonce-tcp") +
                   ":host=127.0.0.1,port=" + std::to_string(ntohs(address.sin_port)) + ",guid=" + Guid;
    }
    ::listen(listening_, 16);
}

} // namespace vantrel::test
