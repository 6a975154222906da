#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantrel::test {

// The whole file, or the empty text when it cannot be read.
std::string ReadAll(const std::string& path);

// A vector of texts as exec takes it: pointers into the texts, then a null. Valid while the texts are unchanged.
std::vector<char*> ExecVector(std::vector<std::string>& texts);

// The command lines of the processes running now, each as /proc gives it: the arguments, each ended by a NUL. A process
// that ends while they are read is left out. (std::filesystem's iterator throws when one ends under it.)
std::vector<std::string> RunningCommandLines();

// Whether a program of this name is on PATH, as a test that runs it needs.
bool OnPath(const std::string& tool);

// A wait status as a shell gives it: the exit status, or 128 plus the signal that ended the process.
int ExitCode(int waitStatus);

// Waits for a child to end and gives ExitCode of its status; at the deadline kills it, reaps it and gives nothing.
std::optional<int> WaitForEnd(pid_t pid, std::chrono::milliseconds timeout);

// A server a test starts, with what it says once it is ready (its address, its display number, "ready").
struct StartedServer {
    pid_t pid = -1;
    std::string said; // the first line it wrote on the descriptor, without its line break; empty when it wrote none
};

// Starts the program (looked for on PATH) with the write end of a pipe as its descriptor `tells`, and waits for the
// first line it writes there.
StartedServer StartServer(std::vector<std::string> argv, int tells);

} // namespace vantrel::test
