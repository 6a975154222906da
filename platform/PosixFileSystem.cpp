#include "PosixFileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

bool PosixFileSystem::exists(const std::string& path) const {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool PosixFileSystem::isReadableFile(const std::string& path) const {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), R_OK) == 0;
}

bool PosixFileSystem::sameFile(const std::string& a, const std::string& b) const {
    if (a == b) {
        return true;
    }
    struct stat infoA {};
    struct stat infoB {};
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0 &&
           infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

} // namespace vantrel
