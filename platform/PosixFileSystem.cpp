/*
 * Answers questions about paths through stat(), which follows links, so the answers concern a
 * link's target. A failed call counts as a no, whatever its reason. programFile() tests in a fixed
 * order and the first match decides, with file-local helpers recognising Vantrel's own files and
 * Windows programs.
 */
#include "PosixFileSystem.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

std::string_view BaseName(std::string_view path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    return path.substr(path.rfind('/') + 1);
}

// Vantrel's own files keep their names wherever they are installed, and a link to one is judged by what it names.
bool IsOwnProgram(const std::string& path) {
    constexpr std::array<std::string_view, 5> OwnNames{"vantrel", "vantrel-console", "vantrel-gui.so",
                                                       "vantrel-console-window.so", "vantrel-sound.so"};
    const auto own = [&](std::string_view name) {
        return std::find(OwnNames.begin(), OwnNames.end(), name) != OwnNames.end();
    };
    if (own(BaseName(path))) {
        return true;
    }
    // realpath() allocates its result, which free() must release, and gives null when the path
    // does not resolve.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved && own(BaseName(resolved.get()));
}

// Wine takes any program that starts with the DOS header's "MZ"; whether it can really run it is told at the start.
bool StartsLikeWindowsProgram(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    struct stat info {};
    char magic[2] = {};
    const bool windows = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) &&
                         ::pread(file, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) &&
                         magic[0] == 'M' && magic[1] == 'Z';
    ::close(file);
    return windows;
}

} // namespace

bool PosixFileSystem::exists(const std::string& path) const {
    struct stat info {};
    // Anything but a folder counts, devices and FIFOs included.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool PosixFileSystem::isReadableFile(const std::string& path) const {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), R_OK) == 0;
}

bool PosixFileSystem::sameFile(const std::string& a, const std::string& b) const {
    // Equal strings match even when nothing exists there; different ones need the same device and
    // inode, as hard links have.
    if (a == b) {
        return true;
    }
    struct stat infoA {};
    struct stat infoB {};
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0 &&
           infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

ProgramFile PosixFileSystem::programFile(const std::string& path) const {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return ProgramFile::Missing;
    }
    if (S_ISDIR(info.st_mode)) {
        return ProgramFile::Folder;
    }
    // Tested before type and permission, so one of Vantrel's own libraries is reported as such
    // even without the execute permission.
    if (IsOwnProgram(path)) {
        return ProgramFile::OwnProgram;
    }
    if (!S_ISREG(info.st_mode)) {
        return ProgramFile::NotRunnable;
    }
    // Either is enough: a regular file starting with "MZ" counts as runnable without the execute
    // permission.
    if (::access(path.c_str(), X_OK) == 0 || StartsLikeWindowsProgram(path)) {
        return ProgramFile::Runnable;
    }
    return ProgramFile::NotRunnable;
}

} // namespace vantrel
