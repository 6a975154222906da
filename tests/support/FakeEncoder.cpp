// Stands in for an encoder: records how it was started into $VANTREL_FAKE_ENCODER_DIR as <pid>.argv (each
// argument followed by a NUL) and then <pid>.info (key=value lines), each written whole under a temporary name
// first. With $VANTREL_FAKE_ENCODER_HOLD set it stays alive until that file exists, so a test can look at it.
// With $VANTREL_FAKE_ENCODER_BURST=N it does nothing else but write N bytes "x" to its output in one write and end
// at once with status 3, as an encoder that fails after a burst of messages: the reader finds it ended with most of
// them still unread.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

void WriteWhole(const std::string& path, const std::string& content) {
    const std::string partial = path + ".partial";
    std::ofstream(partial, std::ios::binary) << content;
    std::rename(partial.c_str(), path.c_str());
}

std::string LinkTarget(const char* link) {
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length < 0 ? std::string{} : std::string(target, static_cast<std::size_t>(length));
}

// The SigBlk and SigIgn lines of /proc/self/status, as "sigblk=..." and "sigign=...".
std::string SignalLines() {
    std::ifstream status("/proc/self/status");
    std::string lines;
    for (std::string line; std::getline(status, line);) {
        for (const char* key : {"SigBlk:", "SigIgn:"}) {
            if (line.rfind(key, 0) == 0) {
                std::string name(key, 6);
                for (char& c : name) {
                    c = static_cast<char>(std::tolower(c));
                }
                lines += name + "=" + line.substr(line.find_first_not_of(" \t", 7)) + "\n";
            }
        }
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    if (const char* burst = std::getenv("VANTREL_FAKE_ENCODER_BURST")) {
        const std::string bytes(std::stoul(burst), 'x');
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        // Without the exit handlers, which would give the reader time to catch up.
        ::_exit(3);
    }
    const char* dir = std::getenv("VANTREL_FAKE_ENCODER_DIR");
    if (dir == nullptr) {
        return 2;
    }
    const std::string base = std::string(dir) + "/" + std::to_string(::getpid());
    std::string arguments;
    for (int i = 0; i < argc; ++i) {
        arguments += argv[i];
        arguments += '\0';
    }
    WriteWhole(base + ".argv", arguments);
    WriteWhole(base + ".info", "pid=" + std::to_string(::getpid()) + "\nsid=" + std::to_string(::getsid(0)) +
                                   "\nstdin=" + LinkTarget("/proc/self/fd/0") +
                                   "\nstdout=" + LinkTarget("/proc/self/fd/1") + "\n" + SignalLines());

    if (const char* hold = std::getenv("VANTREL_FAKE_ENCODER_HOLD")) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::access(hold, F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return 0;
}
