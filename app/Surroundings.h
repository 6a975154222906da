#pragma once

#include <core/Services.h>

#include <optional>

namespace vantrel {

// Where the user sees this run of command-line mode, decided in this one place:
// - desktop: started from a file manager, stderr is no terminal and a display answers; messages need a window;
// - terminal: stderr is a terminal; its lines are read there, and a dialog opens only when one is needed and a
//   display answers;
// - server: no display answers; lines on stderr only, and nothing can be asked.
// The display is asked only when the answer matters, on first need: a run from a terminal with a stored encoder
// never waits for it.
class Surroundings {
public:
    // lines: where a display that did not answer is said, once.
    explicit Surroundings(Reporter& lines);

    bool displayReachable();
    // Messages belong in a window as well as on stderr: nobody watches stderr, and a window can be shown.
    bool onDesktop() { return !stderrIsTerminal_ && displayReachable(); }

private:
    Reporter& lines_;
    bool stderrIsTerminal_;
    std::optional<bool> displayReachable_;
};

} // namespace vantrel
