#pragma once

#include "LaunchReport.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace vantrel {

// How a program is started: always from argv[0] with argv (never through a shell or a search of PATH), reading
// /dev/null, in a session of its own, with every signal at its default handling and none blocked, whatever the
// caller had.
struct ChildOptions {
    std::vector<std::string> argv;
    // Who waits for the program's end. Detached: nobody; a middle process leaves it to init at once, so that a
    // caller that runs on never holds a zombie. Ours: the caller, or the caller ends at once and init adopts it; the
    // program is then started by posix_spawn where nothing below needs a forked child.
    enum class Parent { Detached, Ours } parent = Parent::Detached;
    // The far end of a pseudo-terminal, made the program's controlling terminal and its stdout and stderr; empty:
    // the program writes where we do.
    std::string terminal;
    // The program is killed when the caller dies before it (PR_SET_PDEATHSIG).
    bool diesWithCaller = false;
    // The report pipe's write end stays open in the program on ConsoleReportFd, for it to report on.
    bool passReport = false;
};

// What the start learned before it returned. `pid` is set only for a program of Parent::Ours that runs.
struct ChildStart {
    pid_t pid = -1;
    bool reported = false; // a report came; otherwise the pipe ended without one
    LaunchReport report{};
};

// Starts the program and returns once its exec has succeeded or failed (a failure is reported from the starter, with
// the exec's errno) or, with passReport, once the program has reported or ended.
ChildStart StartChild(const ChildOptions& options);

// Writes one whole report; what the console tells its starter.
void WriteReport(int fd, const LaunchReport& report);

// Whether `path` is a regular file this user may execute.
bool IsExecutableFile(const std::string& path);

// The program of this name in the first folder of PATH that holds one this user may execute (the system's default
// search path when PATH is unset), for a start that searches no PATH itself; empty when there is none.
std::string FindOnPath(const std::string& name);

} // namespace vantrel
