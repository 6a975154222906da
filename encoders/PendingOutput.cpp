#include "PendingOutput.h"

#include "Failure.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::encoders {

namespace {

// What the signal handler removes. A plain buffer, because the handler may only make async-signal-safe calls.
std::array<char, PATH_MAX> removeOnSignal{};

extern "C" void RemoveAndDie(int signalNumber) {
    if (removeOnSignal[0] != '\0') {
        unlink(removeOnSignal.data());
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Holds SIGINT and SIGTERM back while the handler's path and the file system disagree.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_{};
};

} // namespace

PendingOutput::PendingOutput(const std::string& path)
    : path_(path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";
    if (pattern.size() >= removeOnSignal.size()) {
        throw Failure("cannot write " + path + ": the name is too long");
    }

    struct sigaction action {};
    action.sa_handler = RemoveAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    SignalsHeld held;
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        fail();
    }
    temporary_ = pattern;
    std::memcpy(removeOnSignal.data(), pattern.c_str(), pattern.size() + 1);
    file_ = fdopen(descriptor, "w+b");
    if (file_ == nullptr) {
        close(descriptor);
        fail();
    }
}

PendingOutput::~PendingOutput() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (!temporary_.empty()) {
        SignalsHeld held;
        unlink(temporary_.c_str());
        removeOnSignal[0] = '\0';
    }
}

void PendingOutput::append(const unsigned char* data, std::size_t size) {
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
        fail();
    }
}

void PendingOutput::overwriteStart(const unsigned char* data, std::size_t size) {
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(data, 1, size, file_) != size) {
        fail();
    }
}

void PendingOutput::commit() {
    // mkstemp made the file private; the finished output gets what any new file would.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fileno(file_), 0666 & ~mask) != 0) {
        fail();
    }
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) {
        fail();
    }
    SignalsHeld held;
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        fail();
    }
    temporary_.clear();
    removeOnSignal[0] = '\0';
}

void PendingOutput::fail() const {
    throw Failure("cannot write " + path_ + ": " + std::strerror(errno));
}

} // namespace vantrel::encoders
