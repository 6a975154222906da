#include "WineFallback.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantrel {

namespace {

// Long enough for winepath to create a fresh Wine prefix on a slow machine.
constexpr auto WinepathDeadline = std::chrono::seconds(30);

// The search path exec would use when PATH is unset.
std::string DefaultSearchPath() {
    const std::size_t length = ::confstr(_CS_PATH, nullptr, 0);
    std::string path(length, '\0');
    ::confstr(_CS_PATH, path.data(), length);
    path.resize(length == 0 ? 0 : length - 1);
    return path;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void ReadAvailable(int fd, std::string& output, bool& atEnd, int timeoutMs) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0) {
        return;
    }
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        atEnd = true;
    }
}

// Collects the child's output until the child has ended. Its end, not the end of the pipe, is what counts: the
// wineserver that winepath may start inherits the pipe and can hold it open long after winepath is gone.
bool CollectUntilEnded(pid_t child, int fd, std::string& output, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + WinepathDeadline;
    bool atEnd = false;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            while (!atEnd) {
                const std::size_t before = output.size();
                ReadAvailable(fd, output, atEnd, 0);
                if (output.size() == before) {
                    break;
                }
            }
            return true;
        }
        if (ended < 0 && errno != EINTR) {
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        if (atEnd) {
            ::poll(nullptr, 0, 10);
        } else {
            ReadAvailable(fd, output, atEnd, 10);
        }
    }
}

} // namespace

std::string PosixWineTools::findOnPath(const std::string& name) const {
    const char* variable = std::getenv("PATH");
    const std::string folders = variable != nullptr ? variable : DefaultSearchPath();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? end : end - start);
        // An empty entry stands for the current folder, as it does for exec.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
        if (end == std::string::npos) {
            return {};
        }
        start = end + 1;
    }
}

std::optional<std::string> PosixWineTools::windowsPath(const std::string& path) const {
    const std::string winepath = findOnPath("winepath");
    int outputPipe[2] = {-1, -1};
    if (winepath.empty() || ::pipe2(outputPipe, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    // Wine's start-up chatter would end up among our own messages; a failure falls back to the drive mapping anyway.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string option = "-w";
    std::string argument = path;
    std::string program = winepath;
    char* argv[] = {program.data(), option.data(), argument.data(), nullptr};
    pid_t child = -1;
    const int error = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outputPipe[1]);

    std::string output;
    int status = 0;
    const bool ended = error == 0 && CollectUntilEnded(child, outputPipe[0], output, status);
    ::close(outputPipe[0]);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    std::string line = output.substr(0, output.find('\n'));
    if (line.empty()) {
        return std::nullopt;
    }
    return line;
}

bool PosixWineTools::isWindowsProgram(const std::string& path) const {
    std::ifstream file(path, std::ios::binary);
    char magic[2] = {};
    file.read(magic, sizeof magic);
    return file.gcount() == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

LaunchResult WineFallbackStarter::start(const std::vector<std::string>& argv) {
    LaunchResult direct = direct_.start(argv);
    if (direct.started || argv.empty() || !tools_.isWindowsProgram(argv[0])) {
        return direct;
    }
    const std::string wine = tools_.findOnPath("wine");
    if (wine.empty()) {
        return LaunchResult{false, "it is a Windows program, and Wine is needed to run it (install the wine package)"};
    }
    std::vector<std::string> throughWine{wine, argv[0]};
    for (std::size_t i = 1; i < argv.size(); ++i) {
        // The input and output file names; the options after them mean the same on either system.
        throughWine.push_back(i <= 2 ? windowsPath(argv[i]) : argv[i]);
    }
    LaunchResult launch = direct_.start(throughWine);
    if (!launch.started) {
        launch.error = "it is a Windows program, and Wine (" + wine + ") could not be started: " + launch.error;
    }
    return launch;
}

std::string WineFallbackStarter::windowsPath(const std::string& path) const {
    if (path.empty()) {
        return path;
    }
    if (std::optional<std::string> translated = tools_.windowsPath(path)) {
        return *translated;
    }
    // Wine maps drive Z: to the root of the Unix file system unless the user has taken that mapping away.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    std::string mapped = "Z:" + (error ? path : absolute.string());
    std::replace(mapped.begin(), mapped.end(), '/', '\\');
    return mapped;
}

} // namespace vantrel
