/*
 * Compares device and inode numbers from stat(), which follows links; equal texts match before any
 * disk access, even for missing files.
 */
#include "SameFile.h"

#include <sys/stat.h>

namespace vantrel {

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    struct stat infoA {};
    struct stat infoB {};
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0 &&
           infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

} // namespace vantrel
