#include "Surroundings.h"

#include <platform/Display.h>
#include <platform/SessionBus.h>

#include <cctype>
#include <unistd.h>

namespace vantrel {

Surroundings::Surroundings(Reporter& lines)
    : lines_(lines)
    , stderrIsTerminal_(::isatty(STDERR_FILENO) == 1) {}

bool Surroundings::displayReachable() {
    if (!displayReachable_) {
        const DisplayAnswer answer = ProbeDisplay();
        displayReachable_ = answer.state == DisplayAnswer::State::Reachable;
        // Said whenever a display was named, or a platform asked for, that cannot be used; nothing named says nothing.
        if (!*displayReachable_ && (!answer.silent.empty() || !answer.noPlugin.empty())) {
            std::string why = WhyNoWindow(answer);
            why.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(why.front())));
            lines_.report(why + ": going on without a display.");
        }
        // Before the dialogs and message boxes load Qt, which would wait for a bus that never answers.
        if (const std::string buses = *displayReachable_ ? KeepOffSilentBuses(answer.accessibilityBus) : "";
            !buses.empty()) {
            lines_.report(buses);
        }
    }
    return *displayReachable_;
}

} // namespace vantrel
