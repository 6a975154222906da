#pragma once

#include <ctime>
#include <sys/stat.h>

#include <mutex>

namespace vantrel::encoders {

// Tells whether what a regular file holds has changed since it was opened, whatever has become of its name. inotify
// on the open file itself hears every write into it and every truncation, by any name or descriptor, even when its
// time is set back afterwards, and tells a touch, which changes only the time, for what it is. A write through a
// shared mapping goes unheard but moves the time without a call that set it, and counts as a change. Where inotify
// cannot be had (the user's instances all taken, no /proc) or cannot hear every write (a network file system, which
// other machines write into, or FUSE), a changed modification time counts as a change. A changed size always does.
class ContentWatch {
public:
    // Made right after the file is opened, so that no write can come between.
    ContentWatch(int descriptor, const struct stat& opened);
    ContentWatch(const ContentWatch&) = delete;
    ContentWatch& operator=(const ContentWatch&) = delete;
    ~ContentWatch();

    // Whether the file open on `descriptor` (the one watched, or the same file opened again) has changed; from any
    // thread.
    bool changed(int descriptor);

private:
    // Takes in what inotify has heard since the last look; false once it can no longer hear anything.
    bool listening();

    struct stat opened_ {};
    timespec settled_{}; // the modification time as the file was opened, or as a call set it since
    std::mutex mutex_;
    int inotify_ = -1;
    bool written_ = false;
    bool timeSet_ = false; // a call has set the file's times or mode since the time was last found unmoved
};

} // namespace vantrel::encoders
