#pragma once

#include <string>
#include <sys/types.h>

namespace vantrel::test {

// What a D-Bus bus does with a program that connects to it.
enum class BusKind {
    Answering,     // a dbus-daemon of its own
    Stopped,       // a dbus-daemon stopped with SIGSTOP, as a hung session leaves it: it accepts and never answers
    NeverAccepted, // a socket that listens and never accepts: the stale address of a session that has ended
    NotListening,  // nothing at the address
    // Answers the authentication and then no message: a proxy between a sandbox and a bus that has hung
    Authenticating,
};

// How it is reached, as D-Bus addresses name it.
enum class BusTransport {
    Unix,     // unix:path=
    Tcp,      // tcp:host=127.0.0.1,port=
    NonceTcp, // nonce-tcp:, whose clients first send the nonce from a file only the user can read
};

// A bus of that kind, gone with the object. `socket` is the path of a UNIX socket, or of a file that a TCP bus
// keeps beside it.
class TestBus {
public:
    TestBus(const std::string& socket, BusKind kind, BusTransport transport = BusTransport::Unix);
    ~TestBus();
    TestBus(const TestBus&) = delete;
    TestBus& operator=(const TestBus&) = delete;

    // Its address as D-Bus names it, with a guid as real addresses carry.
    std::string address() const { return address_; }

private:
    void listenAt(BusTransport transport);

    std::string socket_;
    std::string address_;
    pid_t server_ = -1;
    int listening_ = -1;
};

} // namespace vantrel::test
