#include "StandardStreams.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vantrel {

bool SettleStandardStreams() {
    // Taken in order, the lowest free descriptor is the one being filled.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != descriptor) {
            return false;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

} // namespace vantrel
