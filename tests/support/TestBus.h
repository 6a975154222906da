#pragma once

#include <string>
#include <sys/types.h>

namespace vantrel::test {

// What a D-Bus bus does with a program that connects to it.
enum class BusKind {
    Answering,     // a dbus-daemon of its own
    Stopped,       // a dbus-daemon stopped with SIGSTOP, as a hung session leaves it: it accepts and never answers
    NeverAccepted, // a socket that listens and never accepts: the stale address of a session that has ended
    NotListening,  // nothing at the socket's path
};

// A bus of that kind at a UNIX socket, gone with the object.
class TestBus {
public:
    TestBus(const std::string& socket, BusKind kind);
    ~TestBus();
    TestBus(const TestBus&) = delete;
    TestBus& operator=(const TestBus&) = delete;

    // Its address as D-Bus names it, with a guid as real addresses carry.
    std::string address() const;

private:
    std::string socket_;
    pid_t daemon_ = -1;
    int listening_ = -1;
};

} // namespace vantrel::test
