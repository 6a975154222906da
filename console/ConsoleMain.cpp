// vantrel-console [--report-fd N] [--encoder-name NAME] [--output PATH] -- ENCODER [ARGUMENTS...]
//
// The window of one encoder run: starts the encoder on a pseudo-terminal, reports the exec's result to whoever
// started us (on descriptor N), and only then loads the window module, so that Vantrel waits for the encoder's start
// and never for a window. Without a display or a window module, the encoder's output goes to our stderr instead.

#include "EncoderOnPty.h"

#include <app/GuiModule.h>
#include <core/LaunchReport.h>
#include <platform/Display.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vantrel::console::EncoderOnPty;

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
    const vantrel::LaunchReport report{vantrel::ReportFromConsole, error};
    [[maybe_unused]] const ssize_t written = ::write(fd, &report, sizeof report);
    ::close(fd);
}

int ExitStatusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// No window to show: the encoder's output goes where ours goes, until the encoder has ended.
int RunWithoutWindow(const EncoderOnPty& encoder) {
    char buffer[4096];
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(encoder.pid, &status, WNOHANG);
        pollfd ready{encoder.terminal, POLLIN, 0};
        if (::poll(&ready, 1, ended == encoder.pid ? 0 : 200) > 0) {
            const ssize_t got = ::read(encoder.terminal, buffer, sizeof buffer);
            if (got > 0) {
                [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, buffer, static_cast<std::size_t>(got));
                continue;
            }
        }
        if (ended == encoder.pid) {
            ::close(encoder.terminal);
            return ExitStatusOf(status);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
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
    const EncoderOnPty encoder = vantrel::console::StartOnPty(options.encoder);
    Report(options.reportFd, encoder.error);
    if (encoder.error != 0) {
        if (options.reportFd < 0) {
            std::fprintf(stderr, "vantrel-console: cannot start %s: %s\n", options.encoder[0].c_str(),
                         std::strerror(encoder.error));
        }
        return 127;
    }

    // Qt aborts on a display that does not answer, and the encoding would go with it.
    vantrel::GuiModule module(argv[0]);
    const auto run = vantrel::ProbeDisplay().state == vantrel::DisplayAnswer::State::Reachable
                         ? module.entry<VantrelRunConsole>(vantrel::module::RunConsoleEntry)
                         : nullptr;
    if (run == nullptr) {
        return RunWithoutWindow(encoder);
    }
    const VantrelConsoleJob job{encoder.pid, encoder.terminal, options.encoderName.c_str(), options.outputPath.c_str()};
    return ExitStatusOf(run(module.qtArgc(), module.qtArgv(), &job));
}
