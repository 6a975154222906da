#include "StopRequests.h"

#include "Bootstrap.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace vantrel {

namespace {

volatile std::sig_atomic_t firstSignal = 0;
int requestWrite = -1;

void OnEndingSignal(int number) {
    const int saved = errno;
    if (firstSignal == 0) {
        firstSignal = number;
    }
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(requestWrite, &byte, 1);
    errno = saved;
}

} // namespace

StopRequests::StopRequests() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    read_ = ends[0];
    requestWrite = ends[1];
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : bootstrap::EndingSignals) {
        ::sigaction(number, &action, nullptr);
    }
}

int StopRequests::received() {
    return firstSignal;
}

void StopRequests::endBySignal() {
    const int number = firstSignal;
    std::signal(number, SIG_DFL);
    std::raise(number);
    std::_Exit(128 + number);
}

} // namespace vantrel
