#include "PosixWineTools.h"

#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantrel {

namespace {

using std::chrono::seconds;

// Long enough for winepath to create a fresh Wine prefix on a slow machine.
constexpr seconds WinepathDeadline{30};
constexpr seconds VersionDeadline{10};

// The search path exec would use when PATH is unset.
// Up to `size` bytes from `offset` on; fewer where the file ends.
std::string ReadAt(int fd, off_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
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
// wineserver that Wine's tools may start inherits the pipe and can hold it open long after the tool is gone.
bool CollectUntilEnded(pid_t child, int fd, std::string& output, int& status, seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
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

// Runs a tool with no input and gives what it wrote on `stream` (stdout or stderr; the other one is dropped), or
// nothing when it could not run, ran past the deadline or ended with a non-zero status.
std::optional<std::string> RunTool(std::vector<std::string> argv, int stream, const std::vector<std::string>& dropped,
                                   seconds limit) {
    int outputPipe[2] = {-1, -1};
    if (::pipe2(outputPipe, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (std::none_of(dropped.begin(), dropped.end(), [&](const std::string& name) {
                return text.starts_with(name) && text.size() > name.size() && text[name.size()] == '=';
            })) {
            environment.emplace_back(text);
        }
    }
    std::vector<char*> args;
    for (std::string& argument : argv) {
        args.push_back(argument.data());
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    for (std::string& entry : environment) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], stream);
    posix_spawn_file_actions_addopen(&actions, stream == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO, "/dev/null",
                                     O_WRONLY, 0);
    // Our SIGPIPE is ignored (platform/Bootstrap.h); the tool starts with the default handling of every signal.
    sigset_t allSignals;
    sigfillset(&allSignals);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    pid_t child = -1;
    const int error = ::posix_spawn(&child, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outputPipe[1]);

    std::string output;
    int status = 0;
    const bool ended = error == 0 && CollectUntilEnded(child, outputPipe[0], output, status, limit);
    ::close(outputPipe[0]);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return output;
}

} // namespace

std::string PosixWineTools::findOnPath(const std::string& name) const {
    return FindOnPath(name);
}

std::optional<std::vector<std::string>> PosixWineTools::windowsPaths(const std::vector<std::string>& paths) const {
    const std::string winepath = findOnPath("winepath");
    if (winepath.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> argv{winepath, "-w"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    const std::optional<std::string> output = RunTool(argv, STDOUT_FILENO, {}, WinepathDeadline);
    if (!output) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (lines.size() < paths.size() && start < output->size()) {
        const std::size_t end = std::min(output->find('\n', start), output->size());
        lines.push_back(output->substr(start, end - start));
        start = end + 1;
    }
    const bool complete =
        lines.size() == paths.size() &&
        std::none_of(lines.begin(), lines.end(), [](const std::string& line) { return line.empty(); });
    return complete ? std::optional(lines) : std::nullopt;
}

WindowsProgram PosixWineTools::inspect(const std::string& path) const {
    // Opened without waiting and read only when it is a regular file: a FIFO or a device at the encoder's path would
    // block the open or the read for as long as nobody writes to it.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        return WindowsProgram::None;
    }
    struct stat info {};
    std::string dosHeader;
    std::string peHeader;
    if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode)) {
        dosHeader = ReadAt(file, 0, DosHeaderSize);
        if (const std::optional<std::uint32_t> offset = PeHeaderOffset(dosHeader)) {
            peHeader = ReadAt(file, *offset, 6);
        }
    }
    ::close(file);
    return ClassifyWindowsProgram(dosHeader, peHeader);
}

bool PosixWineTools::runs32Bit(const std::string& wine) const {
    // WINEDEBUG=-all would keep the launcher quiet about what is missing.
    const std::optional<std::string> said = RunTool({wine, "--version"}, STDERR_FILENO, {"WINEDEBUG"}, VersionDeadline);
    return !said || said->find("wine32 is missing") == std::string::npos;
}

std::string PosixWineTools::currentFolder() const {
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

} // namespace vantrel
