#pragma once

namespace vantrel {

// The signals that end a console from outside (platform/Bootstrap.h: a logout, a closed terminal, a lost desktop),
// turned into bytes on a pipe, so that the console stops its encoder before it ends itself, with or
// without its window. One object per process; its handlers stay installed for the process's life.
class StopRequests {
public:
    StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // Readable once a signal has come: one byte, the signal's number, per signal.
    int fd() const { return read_; }
    // The first of those signals that came, 0 while none has.
    static int received();
    // Ends the process by that signal, as it would have ended without a handler.
    [[noreturn]] static void endBySignal();

private:
    int read_ = -1;
};

} // namespace vantrel
