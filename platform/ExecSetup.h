#pragma once

#include <csignal>
#include <string>
#include <vector>

namespace vantrel {

// What a forked child needs to exec a program the way a freshly started program expects to run, made before fork:
// between fork and exec only async-signal-safe calls are allowed, and the parent may have other threads.
class ExecSetup {
public:
    // The strings must outlive the setup.
    explicit ExecSetup(const std::vector<std::string>& argv);

    char* const* argv() const { return argv_.data(); }
    // In the child: every signal back to its default handling (the caller may have ignored some, and that would
    // survive exec) and none blocked.
    void resetSignals() const;

private:
    std::vector<char*> argv_;
    sigset_t emptyMask_{};
    struct sigaction defaultAction_ {};
};

} // namespace vantrel
