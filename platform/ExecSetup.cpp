/*
 * The constructor does all the allocating, so that in the child resetSignals() only hands
 * ready-made structures to the kernel.
 */
#include "ExecSetup.h"

namespace vantrel {

ExecSetup::ExecSetup(const std::vector<std::string>& argv) {
    for (const std::string& argument : argv) {
        argv_.push_back(const_cast<char*>(argument.c_str()));
    }
    argv_.push_back(nullptr);
    sigemptyset(&emptyMask_);
    defaultAction_.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction_.sa_mask);
}

void ExecSetup::resetSignals() const {
    // Actions are reset before unblocking, so a signal held back until then cannot run the
    // parent's handler.
    for (int signal = 1; signal < NSIG; ++signal) {
        // SIGKILL and SIGSTOP just refuse.
        ::sigaction(signal, &defaultAction_, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &emptyMask_, nullptr);
}

} // namespace vantrel
