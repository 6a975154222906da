#include "PosixFileSystem.h"

#include "SameFile.h"

#include <core/OwnFiles.h>

#include <algorithm>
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

// One of Vantrel's own files is known by its name, wherever it is installed, and a link to one by what it names.
bool IsOwnProgram(const std::string& path) {
    const auto named = [](std::string_view name) {
        return std::find(own::Files.begin(), own::Files.end(), name) != own::Files.end();
    };
    if (named(BaseName(path))) {
        return true;
    }
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved && named(BaseName(resolved.get()));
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
    return SameFile(a, b);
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
