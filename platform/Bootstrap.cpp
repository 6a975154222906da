/*
 * Changes state of the whole process: descriptors, signal dispositions and environment variables,
 * which programs started later inherit. The environment functions share one test, under which an
 * empty variable counts as unset.
 */
#include "Bootstrap.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vantrel::bootstrap {

namespace {

bool Unset(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
}

} // namespace

sigset_t EndingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : EndingSignals) {
        sigaddset(&set, number);
    }
    return set;
}

bool Settle(Program program) {
    // Taken in order, the lowest free descriptor is the one being filled.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        // F_GETFD fails on a closed descriptor. With 0 open and 1 closed, open() returns 1; any
        // other result means failure.
        if (::fcntl(descriptor, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != descriptor) {
            return false;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (program == Program::Console) {
        std::signal(SIGCHLD, SIG_DFL);
    }
    // Zero means no parent-death signal was requested, and none is added then.
    if (int signal = 0;
        program == Program::Encoder && ::prctl(PR_GET_PDEATHSIG, &signal) == 0 && signal != 0 && signal != SIGTERM) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    }
    return true;
}

void KeepOffUnnamedSessionBus() {
    // The overwrite flag is 1 because the variable may exist but be empty.
    if (Unset("DBUS_SESSION_BUS_ADDRESS")) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", NoBusAddress, 1);
    }
}

void ChooseQtPlatforms() {
    if (Unset("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", DefaultQtPlatforms, 1);
    }
}

std::string QtPlatforms() {
    // getenv cannot give null here, since Unset has ruled that out.
    return Unset("QT_QPA_PLATFORM") ? DefaultQtPlatforms : std::getenv("QT_QPA_PLATFORM");
}

} // namespace vantrel::bootstrap
