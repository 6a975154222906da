/*
 * Writes the output to a temporary file beside its final place and gives it the final name by a
 * rename once it is complete. The constructor settles which file is to be replaced, opens its
 * folder and creates the temporary file there; later steps name files relative to that open
 * folder. Data then goes through one stdio stream: lead, appends, the overwrite of the start, then
 * commit. The temporary name is held twice, in the object for discard and in plain globals for the
 * signal handler, and both change with the ending signals blocked.
 */
#include "PendingOutput.h"

#include "Failure.h"

#include <platform/Bootstrap.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::encoders {

namespace {

// What the signal handler removes: a name in a folder. Plain storage, because the handler may only make
// async-signal-safe calls.
std::array<char, NAME_MAX + 1> removeOnSignal{};
volatile std::sig_atomic_t removeInFolder = -1;

// The signal is blocked while its own handler runs, so the raised one arrives on return and ends
// the process by default action; whoever waits for it sees death by that signal, not a normal
// exit.
extern "C" void RemoveAndDie(int signalNumber) {
    if (removeOnSignal[0] != '\0') {
        unlinkat(removeInFolder, removeOnSignal.data(), 0);
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void RemoveOnEndingSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveAndDie;
    sigemptyset(&action.sa_mask);
    for (const int number : bootstrap::EndingSignals) {
        struct sigaction previous {};
        sigaction(number, nullptr, &previous);
        // nohup ignores SIGHUP so that the run outlives its terminal; it stays ignored.
        if (number != SIGHUP || previous.sa_handler != SIG_IGN) {
            sigaction(number, &action, nullptr);
        }
    }
}

// Holds the ending signals back while the handler's name and the file system disagree.
class SignalsHeld {
public:
    SignalsHeld() {
        const sigset_t held = bootstrap::EndingSignalSet();
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_{};
};

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO, not a regular file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device, not a regular file";
    }
    if (S_ISSOCK(mode)) {
        return "a socket, not a regular file";
    }
    return "not a regular file";
}

// The temporary file's name: hidden, recognisably the output's, and within NAME_MAX however long the output's name.
std::string TemporaryName(const std::string& name) {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t SuffixLength = 6;
    std::string temporary = ".";
    // At most 247 bytes of the name are kept where NAME_MAX is 255: 1 for the leading dot, 247, 1
    // for the second dot and 6 letters make 255.
    temporary.append(name, 0, NAME_MAX - 2 - SuffixLength);
    temporary += '.';
    std::random_device random;
    for (std::size_t i = 0; i < SuffixLength; ++i) {
        temporary += Letters[random() % (sizeof Letters - 1)];
    }
    return temporary;
}

// "out/a.mp3" gives "out", "/a.mp3" gives "/" and "a.mp3" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

PendingOutput::PendingOutput(const std::string& path)
    : path_(path) {
    const std::string location = chooseLocation();
    name_ = NameOf(location);
    // The destructor does not run when the constructor throws, so the folder and any temporary
    // file are released here.
    try {
        createTemporary(FolderOf(location));
    } catch (...) {
        discard();
        throw;
    }
}

PendingOutput::~PendingOutput() {
    discard();
}

std::string PendingOutput::chooseLocation() {
    struct stat entry {};
    const bool isLink = ::lstat(path_.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
    struct stat target {};
    if (::stat(path_.c_str(), &target) != 0) {
        if (errno != ENOENT) {
            fail();
        }
        if (isLink) {
            throw Failure("cannot write " + path_ + ": it is a link to something that does not exist");
        }
        // The temporary file stays private until commit; the finished output gets what any new file would.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a umask of 022 this gives 0644.
        mode_ = 0666 & ~mask;
        return path_;
    }
    if (!S_ISREG(target.st_mode)) {
        throw Failure("cannot write " + path_ + ": it is " + (isLink ? "a link to " : "") + KindOf(target.st_mode));
    }
    mode_ = target.st_mode & 0777;
    if (!isLink) {
        return path_;
    }
    // A rename onto the link would replace the link itself, so the file is made and renamed where
    // the link leads. realpath allocates the result with malloc, hence free.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path_.c_str(), nullptr), &std::free);
    if (!resolved) {
        fail();
    }
    return resolved.get();
}

void PendingOutput::createTemporary(const std::string& folder) {
    // This descriptor keeps meaning the same folder even if the folder is renamed during a long
    // encode.
    folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        fail();
    }
    RemoveOnEndingSignals();
    // Held from before the file exists until the handler knows its name; a signal in between would
    // leave the file behind.
    SignalsHeld held;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary_ = TemporaryName(name_);
        descriptor = ::openat(folder_, temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Only a name already taken is worth another try.
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        // No file was made under this name, so discard must not remove one that belongs to someone
        // else.
        temporary_.clear();
        fail();
    }
    std::memcpy(removeOnSignal.data(), temporary_.c_str(), temporary_.size() + 1);
    removeInFolder = folder_;
    file_ = ::fdopen(descriptor, "w+b");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(descriptor);
        // close may change errno, which fail reports.
        errno = error;
        fail();
    }
}

// Can run at any stage and more than once, as each part is reset when released. After commit only
// the folder is left to close.
void PendingOutput::discard() noexcept {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        SignalsHeld held;
        ::unlinkat(folder_, temporary_.c_str(), 0);
        temporary_.clear();
        removeOnSignal[0] = '\0';
    }
    if (folder_ >= 0) {
        ::close(folder_);
        folder_ = -1;
    }
}

void PendingOutput::lead(const std::vector<unsigned char>& bytes) {
    append(bytes.data(), bytes.size());
    streamStart_ = static_cast<long>(bytes.size());
}

void PendingOutput::append(const unsigned char* data, std::size_t size) {
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
        fail();
    }
}

void PendingOutput::overwriteStart(const unsigned char* data, std::size_t size) {
    // Leaves the position just after the replaced bytes, so nothing may be appended afterwards.
    if (std::fseek(file_, streamStart_, SEEK_SET) != 0 || std::fwrite(data, 1, size, file_) != size) {
        fail();
    }
}

std::string PendingOutput::commit() {
    struct stat written {};
    if (::fchmod(fileno(file_), mode_) != 0 || ::fstat(fileno(file_), &written) != 0) {
        fail();
    }
    const int closed = std::fclose(file_);
    // Cleared before the check because fclose gives up the stream even when it fails, and discard
    // must not close it again. A failure here can be buffered data that did not reach the file.
    file_ = nullptr;
    if (closed != 0) {
        fail();
    }
    SignalsHeld held;
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
        fail();
    }
    temporary_.clear();
    removeOnSignal[0] = '\0';
    return whereWritten(written);
}

// Equal device and inode numbers show that the asked path still leads to the committed file;
// otherwise the kernel is asked where the open folder is now.
std::string PendingOutput::whereWritten(const struct stat& written) const {
    struct stat named {};
    if (::stat(path_.c_str(), &named) == 0 && named.st_dev == written.st_dev && named.st_ino == written.st_ino) {
        return path_;
    }
    std::array<char, PATH_MAX> folder{};
    const std::string self = "/proc/self/fd/" + std::to_string(folder_);
    const ssize_t length = ::readlink(self.c_str(), folder.data(), folder.size());
    // readlink cuts a long path without an error, so a full buffer counts as unknown.
    if (length <= 0 || static_cast<std::size_t>(length) == folder.size()) {
        return path_;
    }
    const std::string place(folder.data(), static_cast<std::size_t>(length));
    return (place == "/" ? "" : place) + "/" + name_;
}

// Reads errno, so call it before anything else can change that.
void PendingOutput::fail() const {
    throw Failure("cannot write " + path_ + ": " + std::strerror(errno));
}

} // namespace vantrel::encoders
