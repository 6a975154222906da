#include "ModulePath.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantrel {

namespace {

// As many links as the kernel follows in one path before it gives up (ELOOP).
constexpr int MaxLinks = 40;

std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

bool OursOrRoot(uid_t owner) {
    return owner == 0 || owner == ::geteuid();
}

// Why a file or folder on the module's path lets someone other than root or this user change what is loaded; empty
// when nobody else can.
std::string OpenToOthers(const std::string& path, bool folder) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return path + " cannot be examined";
    }
    const std::string what = (folder ? "the folder " : "") + path;
    if (!OursOrRoot(info.st_uid)) {
        return what + " belongs to user " + std::to_string(info.st_uid) + ", neither root nor you";
    }
    const bool sticky = folder && (info.st_mode & S_ISVTX) != 0;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky) {
        return what + " can be written by others (mode " + Octal(info.st_mode) + ")";
    }
    return {};
}

// The first of the folder and every folder above it that others may change, said; empty when there is none.
std::string FoldersOpenToOthers(const std::string& folder) {
    for (std::size_t end = folder.size(); end != std::string::npos && end > 0; end = folder.rfind('/', end - 1)) {
        if (std::string why = OpenToOthers(folder.substr(0, end), true); !why.empty()) {
            return why;
        }
    }
    return OpenToOthers("/", true);
}

// The module's real path and every folder above it must be closed to others: whoever can write any of them can put
// code of their own into this program.
std::string Untrusted(const std::string& real) {
    if (std::string why = OpenToOthers(real, false); !why.empty()) {
        return why;
    }
    return FoldersOpenToOthers(real.substr(0, real.rfind('/')));
}

// A link is as good as the folders that hold it: whoever may replace it chooses where it leads.
std::string UntrustedLink(const std::string& link, const struct stat& linkInfo, const std::string& folder) {
    const std::string through = "it is reached through the link " + link;
    if (const std::string why = FoldersOpenToOthers(folder); !why.empty()) {
        return through + ", and " + why;
    }
    struct stat folderInfo {};
    const bool shared = ::stat(folder.c_str(), &folderInfo) == 0 && (folderInfo.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (shared && !OursOrRoot(linkInfo.st_uid)) {
        return through + " in the shared folder " + folder + ", and the link belongs to user " +
               std::to_string(linkInfo.st_uid) + ", neither root nor you";
    }
    return {};
}

// The names of a path, last first, as a stack to take them from.
void PushNames(const std::string& path, std::vector<std::string>& names) {
    std::vector<std::string> forward;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        forward.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    names.insert(names.end(), forward.rbegin(), forward.rend());
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string WorkingFolder() {
    char folder[PATH_MAX];
    return ::getcwd(folder, sizeof folder) == nullptr ? std::string{} : std::string(folder);
}

} // namespace

ModulePath ExamineModulePath(const std::string& path) {
    std::string current = path.starts_with('/') ? "/" : WorkingFolder();
    if (current.empty()) {
        return {};
    }
    std::vector<std::string> names;
    PushNames(path, names);
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (name.empty() || name == ".") {
            continue;
        }
        // What is walked so far has no links left in it, so its parent is the one its text names.
        if (name == "..") {
            current = current.substr(0, std::max<std::size_t>(current.rfind('/'), 1));
            continue;
        }
        const std::string next = Join(current, name);
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) {
            return {};
        }
        if (!S_ISLNK(info.st_mode)) {
            current = next;
            continue;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(next.c_str(), target, sizeof target);
        if (++links > MaxLinks || length <= 0 || static_cast<std::size_t>(length) >= sizeof target) {
            return {};
        }
        if (std::string why = UntrustedLink(next, info, current); !why.empty()) {
            return {next, std::move(why)};
        }
        if (target[0] == '/') {
            current.assign(1, '/');
        }
        PushNames(std::string(target, static_cast<std::size_t>(length)), names);
    }
    return {current, Untrusted(current)};
}

} // namespace vantrel
