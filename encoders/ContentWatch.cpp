#include "ContentWatch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <linux/magic.h>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vantrel::encoders {

namespace {

// File systems whose files other machines write into, which inotify does not hear.
bool Shared(int descriptor) {
    constexpr std::array<unsigned long, 10> Kinds{
        NFS_SUPER_MAGIC,  SMB_SUPER_MAGIC, CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC, V9FS_MAGIC,
        CEPH_SUPER_MAGIC, AFS_SUPER_MAGIC, AFS_FS_MAGIC,     CODA_SUPER_MAGIC, FUSE_SUPER_MAGIC};
    struct statfs system {};
    return ::fstatfs(descriptor, &system) == 0 &&
           std::find(Kinds.begin(), Kinds.end(), static_cast<unsigned long>(system.f_type)) != Kinds.end();
}

bool SameTime(const timespec& one, const timespec& other) {
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// How long a time that moved waits for inotify to hear the call that set it.
constexpr int TimeSetLimit = 100; // ms

// Whether inotify has something to tell within `milliseconds`.
bool Heard(int inotify, int milliseconds) {
    pollfd ready{inotify, POLLIN, 0};
    while (::poll(&ready, 1, milliseconds) < 0 && errno == EINTR) {
    }
    return (ready.revents & POLLIN) != 0;
}

} // namespace

ContentWatch::ContentWatch(int descriptor, const struct stat& opened)
    : opened_(opened)
    , settled_(opened.st_mtim)
    , inotify_(Shared(descriptor) ? -1 : ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Through the descriptor, so that the watch is on the file that was opened, not on what its name names now.
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    if (inotify_ >= 0 && ::inotify_add_watch(inotify_, self.c_str(), IN_MODIFY | IN_ATTRIB) < 0) {
        ::close(inotify_);
        inotify_ = -1;
    }
}

ContentWatch::~ContentWatch() {
    if (inotify_ >= 0) {
        ::close(inotify_);
    }
}

bool ContentWatch::changed(int descriptor) {
    const std::lock_guard lock(mutex_);
    // What inotify has heard is taken in before the file is looked at: a call that set the time it shows has been
    // heard by then.
    const bool hearing = listening();
    struct stat now {};
    if (::fstat(descriptor, &now) != 0 || now.st_size != opened_.st_size || written_) {
        return true;
    }
    if (SameTime(now.st_mtim, settled_)) {
        timeSet_ = false;
        return false;
    }
    if (!hearing) {
        return true;
    }
    // The time has moved without a write that inotify heard. A call that sets it (a touch) tells inotify before it
    // returns, though perhaps after this look at the time; a write through a shared mapping never does.
    if (!timeSet_ && Heard(inotify_, TimeSetLimit)) {
        listening();
    }
    if (written_ || !timeSet_) {
        return true;
    }
    settled_ = now.st_mtim;
    timeSet_ = false;
    return false;
}

bool ContentWatch::listening() {
    alignas(inotify_event) std::array<char, 4096> events{};
    while (inotify_ >= 0) {
        const ssize_t got = ::read(inotify_, events.data(), events.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            return true;
        }
        if (got <= 0) {
            ::close(inotify_);
            inotify_ = -1;
            break;
        }
        for (ssize_t at = 0; at < got;) {
            inotify_event event{};
            std::memcpy(&event, events.data() + at, sizeof event);
            // An overflowed queue may have lost a write; a watch the kernel dropped (IN_IGNORED) hears no more.
            written_ = written_ || (event.mask & (IN_MODIFY | IN_Q_OVERFLOW)) != 0;
            timeSet_ = timeSet_ || (event.mask & IN_ATTRIB) != 0;
            if ((event.mask & IN_IGNORED) != 0) {
                ::close(inotify_);
                inotify_ = -1;
            }
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    return false;
}

} // namespace vantrel::encoders
