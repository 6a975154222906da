#include "WineFallback.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

using std::chrono::seconds;

// Long enough for winepath to create a fresh Wine prefix on a slow machine.
constexpr seconds WinepathDeadline{30};
constexpr seconds VersionDeadline{10};

constexpr std::size_t DosHeaderSize = 64;
constexpr std::size_t PeOffsetField = 0x3C;
constexpr std::uint16_t MachineI386 = 0x014C;
constexpr std::uint16_t MachineAmd64 = 0x8664;

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = value << 8U | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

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
    pid_t child = -1;
    const int error = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), env.data());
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

std::optional<std::uint32_t> PeHeaderOffset(std::string_view dosHeader) {
    if (dosHeader.size() < DosHeaderSize || !dosHeader.starts_with("MZ")) {
        return std::nullopt;
    }
    return LittleEndian(dosHeader, PeOffsetField, 4);
}

WindowsProgram ClassifyWindowsProgram(std::string_view dosHeader, std::string_view peHeader) {
    if (!dosHeader.starts_with("MZ")) {
        return WindowsProgram::None;
    }
    // A DOS program, a 16-bit Windows one ("NE") and a file cut short all lack the PE signature.
    if (!PeHeaderOffset(dosHeader) || peHeader.size() < 6 || !peHeader.starts_with(std::string_view("PE\0\0", 4))) {
        return WindowsProgram::DosOr16Bit;
    }
    switch (LittleEndian(peHeader, 4, 2)) {
    case MachineI386:
        return WindowsProgram::X86;
    case MachineAmd64:
        return WindowsProgram::X86_64;
    default:
        return WindowsProgram::OtherMachine;
    }
}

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
    std::ifstream file(path, std::ios::binary);
    std::string dosHeader(DosHeaderSize, '\0');
    file.read(dosHeader.data(), static_cast<std::streamsize>(dosHeader.size()));
    dosHeader.resize(static_cast<std::size_t>(file.gcount()));
    std::string peHeader(6, '\0');
    if (const std::optional<std::uint32_t> offset = PeHeaderOffset(dosHeader)) {
        file.clear();
        file.seekg(*offset);
        file.read(peHeader.data(), static_cast<std::streamsize>(peHeader.size()));
        peHeader.resize(file ? peHeader.size() : static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    }
    return ClassifyWindowsProgram(dosHeader, peHeader);
}

bool PosixWineTools::runs32Bit(const std::string& wine) const {
    // WINEDEBUG=-all would keep the launcher quiet about what is missing.
    const std::optional<std::string> said = RunTool({wine, "--version"}, STDERR_FILENO, {"WINEDEBUG"}, VersionDeadline);
    return !said || said->find("wine32 is missing") == std::string::npos;
}

LaunchResult WineFallbackStarter::start(const Launch& launch) {
    LaunchResult direct = direct_.start(launch);
    const std::vector<std::string>& argv = launch.argv;
    if (direct.started || argv.empty()) {
        return direct;
    }
    const WindowsProgram program = tools_.inspect(argv[0]);
    switch (program) {
    case WindowsProgram::None:
        return direct;
    case WindowsProgram::DosOr16Bit:
        return {false, "it is a DOS or 16-bit Windows program (or a damaged one), which Wine cannot run here"};
    case WindowsProgram::OtherMachine:
        return {false, "it is a Windows program for another kind of processor, which Wine cannot run here"};
    case WindowsProgram::X86:
    case WindowsProgram::X86_64:
        break;
    }
    const std::string wine = tools_.findOnPath("wine");
    if (wine.empty()) {
        return {false, "it is a Windows program, and Wine is needed to run it (install the wine package)"};
    }
    if (program == WindowsProgram::X86 && !tools_.runs32Bit(wine)) {
        return {false, "it is a 32-bit Windows program, and this Wine runs only 64-bit ones (install wine32: as root, "
                       "dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386)"};
    }
    Launch throughWine = launch;
    throughWine.argv = {wine, argv[0]};
    // The input and output file names; the options after them mean the same on either system.
    const auto files = std::min<std::ptrdiff_t>(2, std::ssize(argv) - 1);
    for (std::string& path : windowsPaths({argv.begin() + 1, argv.begin() + 1 + files})) {
        throughWine.argv.push_back(std::move(path));
    }
    throughWine.argv.insert(throughWine.argv.end(), argv.begin() + 1 + files, argv.end());
    LaunchResult started = direct_.start(throughWine);
    if (!started.started) {
        started.error = "it is a Windows program, and Wine (" + wine + ") could not be started: " + started.error;
    }
    return started;
}

std::vector<std::string> WineFallbackStarter::windowsPaths(const std::vector<std::string>& paths) const {
    std::vector<std::string> named;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(named),
                 [](const std::string& path) { return !path.empty(); });
    const std::optional<std::vector<std::string>> translated =
        named.empty() ? std::nullopt : tools_.windowsPaths(named);
    std::vector<std::string> result;
    std::size_t next = 0;
    for (const std::string& path : paths) {
        if (path.empty()) {
            result.push_back(path);
        } else if (translated) {
            result.push_back((*translated)[next++]);
        } else {
            // Wine maps drive Z: to the root of the Unix file system unless the user has taken that mapping away.
            std::error_code error;
            const std::filesystem::path absolute = std::filesystem::absolute(path, error);
            std::string mapped = "Z:" + (error ? path : absolute.string());
            std::replace(mapped.begin(), mapped.end(), '/', '\\');
            result.push_back(std::move(mapped));
        }
    }
    return result;
}

} // namespace vantrel
