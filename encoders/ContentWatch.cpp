#include "ContentWatch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <linux/magic.h>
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

} // namespace

ContentWatch::ContentWatch(int descriptor, const struct stat& opened)
    : opened_(opened)
    , inotify_(Shared(descriptor) ? -1 : ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Through the descriptor, so that the watch is on the file that was opened, not on what its name names now.
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    if (inotify_ >= 0 && ::inotify_add_watch(inotify_, self.c_str(), IN_MODIFY) < 0) {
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
    struct stat now {};
    if (::fstat(descriptor, &now) != 0 || now.st_size != opened_.st_size) {
        return true;
    }
    const std::lock_guard lock(mutex_);
    if (listening()) {
        return written_;
    }
    return written_ || now.st_mtim.tv_sec != opened_.st_mtim.tv_sec || now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec;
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
