/*
 * Starts real programs from the end-to-end tests and collects their exit status, stdout and
 * stderr. CliHome prepares the folders and the environment, Spawn starts the child with its
 * streams redirected, and ProgramRun polls that child and reaps it. Output goes through files or a
 * pseudo-terminal rather than pipes, so a child is not blocked on a full pipe while the test only
 * polls for its end. A CliHome must exist before settings are seeded, because its constructor
 * points this process at the private configuration folder.
 */
#include "CliRun.h"

#include <Processes.h>

#include <settings/RegistryStore.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vantrel::test {

namespace fs = std::filesystem;

namespace {

// Variables that would let a run reach the user's settings or display.
bool IsPrivate(const std::string& entry) {
    // The equals sign is part of each prefix, so "HOME=/x" matches while "HOMEPAGE=/x" is kept.
    for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=",
                             "VANTREL_FAKE_ENCODER_DIR=", "VANTREL_FAKE_ENCODER_HOLD="}) {
        if (entry.rfind(name, 0) == 0) {
            return true;
        }
    }
    return false;
}

pid_t Spawn(std::vector<std::string> arguments, std::vector<std::string> environment, const std::string& out,
            const std::string& err, const std::string& folder = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
    // File actions run in the order added, so relative output paths are resolved before the child
    // changes folder.
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    std::vector<char*> argv = ExecVector(arguments);
    std::vector<char*> envp = ExecVector(environment);
    pid_t pid = -1;
    // posix_spawnp returns the error number instead of setting errno, and searches PATH when the
    // name has no slash.
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    return pid;
}

// A pseudo-terminal whose slave side passes bytes unchanged; gives the master and the slave's path.
int OpenTerminal(std::string& slavePath) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    slavePath = ::ptsname(master);
    // Raw mode is set before the child opens the slave; otherwise the terminal would turn each
    // "\n" written into "\r\n" and exact comparisons would fail. The settings outlast this close
    // because the master stays open.
    const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    ::close(slave);
    return master;
}

// What reached the terminal: read until it has stayed quiet for a moment, since the kernel hands bytes on to the
// master side a little after the writer may have ended, and an encoder started by the program may keep the
// terminal open.
std::string ReadTerminal(int master) {
    std::string text;
    pollfd ready{master, POLLIN, 0};
    // The 200 ms limit restarts after each chunk, so it bounds silence, not the total time.
    while (::poll(&ready, 1, 200) > 0) {
        char buffer[4096];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        // On Linux, reading the master fails with EIO once no slave is open, which here simply
        // means the end of the text.
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

} // namespace

CliHome::CliHome() {
    fs::create_directories(records());
    fs::create_directories(work());
    ::setenv("XDG_CONFIG_HOME", (root() + "/config").c_str(), 1);
}

void CliHome::store(const std::string& name, const std::string& text) {
    RegistryStore store(DefaultStorePath());
    WriteRegValue(store, HKeyLocalMachine, SettingsKey, name, text, RegSz);
}

RegValue CliHome::stored(const std::string& name) {
    RegistryStore store(DefaultStorePath());
    return ReadRegValue(store, HKeyLocalMachine, SettingsKey, name);
}

// Inherited private entries are dropped first, so a DISPLAY passed in extra is the only one the
// child gets.
std::vector<std::string> CliHome::environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!IsPrivate(*entry)) {
            result.emplace_back(*entry);
        }
    }
    result.push_back("HOME=" + root());
    result.push_back("XDG_CONFIG_HOME=" + root() + "/config");
    result.push_back("VANTREL_FAKE_ENCODER_DIR=" + records());
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

std::string ProgramPath() {
    return VANTREL_PROGRAM;
}

// Both capture files have fixed names and are truncated at the start, so runs sharing a scratch
// folder must follow one another.
ProgramRun::ProgramRun(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                       const std::string& scratch, const RunSetting& setting)
    : errorsPath_(scratch + "/stderr")
    , outputPath_(scratch + "/stdout") {
    std::string errorsTo = errorsPath_;
    if (setting.stderrIsTerminal) {
        terminal_ = OpenTerminal(errorsTo);
    }
    pid_ = Spawn(command, environment, outputPath_, errorsTo, setting.folder);
}

ProgramRun::~ProgramRun() {
    // A negative status means the child has not been reaped, so its pid still belongs to it and
    // can be killed.
    if (status_ < 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) {
        ::close(terminal_);
    }
}

bool ProgramRun::ended() {
    int status = 0;
    // Once a status is stored, waitpid is not called again, since the system may reuse a reaped
    // pid.
    if (status_ < 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = ExitCode(status);
    }
    return status_ >= 0;
}

Finished ProgramRun::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ended() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Finished finished;
    // Asks once more, so a program that ended during the last sleep is not reported as timed out.
    finished.ended = ended();
    if (finished.ended) {
        finished.status = status_;
    } else {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // Marks the child as reaped, here with 137, so the destructor leaves the pid alone; the
        // caller's status stays -1.
        status_ = 128 + SIGKILL;
    }
    finished.errors = errors();
    finished.output = ReadAll(outputPath_);
    return finished;
}

std::string ProgramRun::errors() {
    return terminal_ >= 0 ? ReadTerminal(terminal_) : ReadAll(errorsPath_);
}

Finished RunProgram(const std::vector<std::string>& arguments, const CliHome& home,
                    const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> command{ProgramPath()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return ProgramRun(command, home.environment(extraEnvironment), home.root()).wait();
}

std::string Capture(const std::vector<std::string>& command, const std::vector<std::string>& environment, int* status) {
    char pattern[] = "/tmp/vantrel-capture-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) {
        throw std::runtime_error("cannot make a temporary file");
    }
    ::close(fd);
    // The child reopens the temporary file by its path, so it is unlinked only after being read.
    const std::optional<int> ended =
        WaitForEnd(Spawn(command, environment, pattern, "/dev/null"), std::chrono::seconds(10));
    const std::string output = ReadAll(pattern);
    ::unlink(pattern);
    if (status != nullptr) {
        *status = ended.value_or(-1);
    }
    return output;
}

} // namespace vantrel::test
