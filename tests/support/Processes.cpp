/*
 * Starts, awaits and looks up processes for tests through plain POSIX calls and /proc. StartServer
 * builds its argument array with ExecVector, forks, and hands the pid to the caller, who has to
 * reap it. WaitForEnd polls such a child without blocking and turns its wait status into a number
 * with ExitCode. RunningCommandLines takes its texts from ReadAll and drops the empty ones.
 */
#include "Processes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vantrel::test {

// With read(2) rather than a stream: a read error (ESRCH from the /proc file of a process that has just ended) makes
// libstdc++'s file buffer throw from under an istreambuf_iterator.
std::string ReadAll(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return {};
    }
    std::string text;
    char buffer[65536];
    for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Other errors end the reading; what came before them is still returned.
        if (got < 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(file);
    return text;
}

std::vector<char*> ExecVector(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<std::string> RunningCommandLines() {
    std::vector<std::string> lines;
    const auto close = [](DIR* folder) { ::closedir(folder); };
    const std::unique_ptr<DIR, decltype(close)> proc(::opendir("/proc"), close);
    while (const dirent* entry = proc ? ::readdir(proc.get()) : nullptr) {
        const std::string name = entry->d_name;
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            // Kernel threads and zombies have an empty cmdline too, so they are left out as well.
            if (std::string line = ReadAll("/proc/" + name + "/cmdline"); !line.empty()) {
                lines.push_back(std::move(line));
            }
        }
    }
    return lines;
}

bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((folder + "/" + tool).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

int ExitCode(int waitStatus) {
    // Exit status 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

std::optional<int> WaitForEnd(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // Checked after waitpid, so even a zero timeout notices a child that has already ended.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ExitCode(status);
}

StartedServer StartServer(std::vector<std::string> argv, int tells) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {};
    }
    // Built before the fork, so the child allocates nothing; the pointers lead into argv, this
    // function's own copy.
    std::vector<char*> exec = ExecVector(argv);
    StartedServer server;
    server.pid = ::fork();
    if (server.pid == 0) {
        ::close(pipe[0]);
        ::dup2(pipe[1], tells);
        ::execvp(exec[0], exec.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    char byte = 0;
    // Ends at the line break, or at end of file: a failed exec gives an empty text with a valid
    // pid. The parent must have closed its own write end by now, or that end of file would never
    // come.
    while (server.pid > 0 && ::read(pipe[0], &byte, 1) == 1 && byte != '\n') {
        server.said += byte;
    }
    ::close(pipe[0]);
    return server;
}

} // namespace vantrel::test
