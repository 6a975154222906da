/*
 * Turns a Launch into a child process and the child's report into a LaunchResult. start() chooses
 * between running the encoder directly and running the console in its place, and the file-local
 * Start() reads the report by that choice: silence means success for a direct start and failure
 * for the console.
 */
#include "PosixProcessStarter.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace vantrel {

namespace {

LaunchResult Refused(int error) {
    return LaunchResult{false, std::strerror(error)};
}

LaunchResult Start(const std::vector<std::string>& argv, bool throughConsole, ChildOptions::Parent parent) {
    ChildOptions options;
    options.argv = argv;
    options.parent = parent;
    options.passReport = throughConsole;
    const ChildStart start = StartChild(options);
    // A direct start hears only of a failure; the console reports once it has started the encoder.
    if (!start.reported) {
        return throughConsole ? LaunchResult{false, "the encoder's console window ended before it started the encoder"}
                              : LaunchResult{true, {}};
    }
    const LaunchReport& report = start.report;
    if (report.error == 0) {
        return LaunchResult{true, {}};
    }
    // Here argv[0] is the console, so the starter's error concerns the console itself. An error
    // sent by the console concerns the encoder and is given as the bare system reason.
    if (throughConsole && report.from == ReportFromStarter) {
        return LaunchResult{false, "cannot start its console window " + argv[0] + ": " + std::strerror(report.error)};
    }
    return Refused(report.error);
}

} // namespace

PosixProcessStarter::PosixProcessStarter(std::string consolePath, ChildOptions::Parent parent)
    : consolePath_(std::move(consolePath))
    , parent_(parent) {}

std::vector<std::string> PosixProcessStarter::ConsoleArguments(const std::string& consolePath, const Launch& launch) {
    // For the encoder vector {"/usr/bin/enc", "-b"} the result begins with the console's path,
    // "--report-fd" and "3", and ends with "--", "/usr/bin/enc", "-b".
    std::vector<std::string> argv{consolePath,
                                  "--report-fd",
                                  std::to_string(ConsoleReportFd),
                                  "--encoder-name",
                                  launch.encoderName,
                                  "--output",
                                  launch.outputPath,
                                  "--"};
    argv.insert(argv.end(), launch.argv.begin(), launch.argv.end());
    return argv;
}

LaunchResult PosixProcessStarter::start(const Launch& launch) {
    // A console that is not there (a partial install) must not keep the encoder from starting.
    if (consolePath_.empty() || launch.argv.empty() || ::access(consolePath_.c_str(), X_OK) != 0) {
        // An empty vector takes this way too, since a console would have no encoder to start.
        return Start(launch.argv, false, parent_);
    }
    return Start(ConsoleArguments(consolePath_, launch), true, parent_);
}

} // namespace vantrel
