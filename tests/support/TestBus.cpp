#include "TestBus.h"

#include "Processes.h"

#include <chrono>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantrel::test {

TestBus::TestBus(const std::string& socket, BusKind kind)
    : socket_(socket) {
    switch (kind) {
    case BusKind::NotListening:
        return;
    case BusKind::NeverAccepted: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socket.copy(address.sun_path, sizeof address.sun_path - 1);
        listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listening_, 16) != 0) {
            ::close(listening_);
            listening_ = -1;
        }
        return;
    }
    case BusKind::Answering:
    case BusKind::Stopped:
        break;
    }
    std::vector<std::string> argv{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                  "--address=unix:path=" + socket};
    daemon_ = ::fork();
    if (daemon_ == 0) {
        ::execvp(argv[0].c_str(), ExecVector(argv).data());
        ::_exit(127);
    }
    struct stat status {};
    for (int i = 0; i < 1000 && ::stat(socket.c_str(), &status) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (kind == BusKind::Stopped) {
        ::kill(daemon_, SIGSTOP);
    }
}

TestBus::~TestBus() {
    if (daemon_ > 0) {
        ::kill(daemon_, SIGCONT);
        ::kill(daemon_, SIGTERM);
        ::waitpid(daemon_, nullptr, 0);
    }
    if (listening_ >= 0) {
        ::close(listening_);
    }
    ::unlink(socket_.c_str());
}

std::string TestBus::address() const {
    return "unix:path=" + socket_ + ",guid=0123456789abcdef0123456789abcdef";
}

} // namespace vantrel::test
