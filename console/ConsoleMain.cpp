// vantrel-console [--report-fd N] [--encoder-name NAME] [--output PATH] -- ENCODER [ARGUMENTS...]
//
// The window of one encoder run: starts the encoder on a pseudo-terminal, reports the exec's result to whoever
// started us (on descriptor N), and only then loads the console window module, so that Vantrel waits for the
// encoder's start and never for a window. Without a display or that module, the encoder's output goes to our stderr
// instead; a desktop user is told of a missing window, and of the end, in notices.
// However the console ends, its encoder ends with it: the run (platform/EncoderRun.h) sees to that.

#include "WindowlessNotices.h"
#include "WithoutWindow.h"

#include <module/ModuleLoader.h>
#include <platform/Bootstrap.h>
#include <platform/ChildProcess.h>
#include <platform/Display.h>
#include <platform/EncoderRun.h>
#include <platform/OneLine.h>
#include <platform/SessionBus.h>
#include <platform/StopRequests.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vantrel::EncoderRun;
using vantrel::StopRequests;

struct Options {
    int reportFd = -1;
    std::string encoderName;
    std::string outputPath;
    std::vector<std::string> encoder;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    int i = 1;
    for (; i < argc && std::string_view(argv[i]) != "--"; i += 2) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const std::string_view value = argv[i + 1];
        if (option == "--report-fd") {
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.reportFd);
            if (error != std::errc{} || end != value.data() + value.size() || options.reportFd < 0) {
                return false;
            }
        } else if (option == "--encoder-name") {
            options.encoderName = value;
        } else if (option == "--output") {
            options.outputPath = value;
        } else {
            return false;
        }
    }
    options.encoder.assign(argv + std::min(i + 1, argc), argv + argc);
    return i < argc && !options.encoder.empty();
}

void Report(int fd, int error) {
    if (fd < 0) {
        return;
    }
    vantrel::WriteReport(fd, {vantrel::ReportFromConsole, error});
    ::close(fd);
}

int ExitStatusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

} // namespace

int main(int argc, char** argv) {
    // Whoever started us hears that we ended before the encoder started.
    if (!vantrel::bootstrap::Settle(vantrel::bootstrap::Program::Console)) {
        return 127;
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: vantrel-console [--report-fd N] [--encoder-name NAME] [--output PATH] -- "
                             "ENCODER [ARGUMENTS...]\n");
        Report(options.reportFd, EINVAL);
        return 2;
    }
    if (options.reportFd >= 0) {
        // The encoder must not hold the report pipe open: the starter would wait for its end.
        ::fcntl(options.reportFd, F_SETFD, FD_CLOEXEC);
    }
    const StopRequests requests;
    // Asked before the encoder starts: Qt aborts on a display that does not answer, and the encoding would go
    // with it; and an encoder that writes while nobody reads its terminal waits.
    const vantrel::DisplayAnswer answer = vantrel::ProbeDisplay();
    const bool display = answer.state == vantrel::DisplayAnswer::State::Reachable;

    EncoderRun run(options.encoder, options.outputPath);
    Report(options.reportFd, run.error());
    if (run.error() != 0) {
        if (options.reportFd < 0) {
            std::fprintf(stderr, "vantrel-console: cannot start %s: %s\n", vantrel::OneLine(options.encoder[0]).c_str(),
                         std::strerror(run.error()));
        }
        return 127;
    }
    EncoderRun::endAtExit(&run);

    vantrel::ModuleLoader module(argv[0], vantrel::module::ConsoleWindow);
    if (const std::string buses = display ? vantrel::KeepOffSilentBuses(answer.accessibilityBus) : ""; !buses.empty()) {
        std::fprintf(stderr, "vantrel-console: %s\n", buses.c_str());
    }
    const auto window = display ? module.entry<VantrelRunConsole>(vantrel::module::RunConsoleEntry) : nullptr;
    int status = 0;
    if (window == nullptr) {
        // On a desktop the window is what the user watches: without it, they are told why, and how it ends.
        const auto started = std::chrono::steady_clock::now();
        const std::string subject = vantrel::console::SubjectOf(options.outputPath, options.encoder[0]);
        if (display) {
            vantrel::console::SayNoWindow(subject, module.error());
        }
        const vantrel::console::WindowlessEnd end = vantrel::console::RunWithoutWindow(run, requests);
        if (display && StopRequests::received() == 0) {
            vantrel::console::SayEnd(
                subject, options.outputPath, end,
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started));
        }
        status = end.waitStatus;
    } else {
        // The window's module owns the run from here, and stops it at an exit of its own.
        const EncoderRun::Handover handover = run.release();
        const VantrelConsoleJob job{handover.pid,
                                    handover.terminal,
                                    options.encoderName.c_str(),
                                    handover.outputPath.c_str(),
                                    handover.outputExisted ? 1 : 0,
                                    requests.fd()};
        status = window(module.qtArgc(), module.qtArgv(), &job);
    }
    if (StopRequests::received() != 0) {
        StopRequests::endBySignal();
    }
    return ExitStatusOf(status);
}
