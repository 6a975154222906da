#include "ModuleLoader.h"

#include <platform/ProgramFolder.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why a file or folder on the module's path lets someone other than root or this user change what is loaded; empty
// when nobody else can. A folder with the sticky bit (/tmp) lets others add files but not replace ours.
std::string OpenToOthers(const std::string& path, bool folder) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return path + " cannot be examined";
    }
    const std::string what = (folder ? "the folder " : "") + path;
    if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
        return what + " belongs to user " + std::to_string(info.st_uid) + ", neither root nor you";
    }
    const bool sticky = folder && (info.st_mode & S_ISVTX) != 0;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky) {
        return what + " can be written by others (mode " + Octal(info.st_mode) + ")";
    }
    return {};
}

// The module's real path and every folder above it, links resolved, must be closed to others: whoever can write
// any of them can put code of their own into this program.
std::string Untrusted(const std::string& real) {
    if (std::string why = OpenToOthers(real, false); !why.empty()) {
        return why;
    }
    for (std::size_t end = real.rfind('/'); end != std::string::npos && end > 0; end = real.rfind('/', end - 1)) {
        if (std::string why = OpenToOthers(real.substr(0, end), true); !why.empty()) {
            return why;
        }
    }
    return OpenToOthers("/", true);
}

// With no session bus named, Qt's D-Bus users (the accessibility bridge, the file dialog's theme) would connect to the
// bus at $XDG_RUNTIME_DIR/bus, or have libdbus start a dbus-daemon that outlives the program and writes ~/.dbus. An
// address of a transport that does not exist makes each of them fail at once instead; the processes started later
// (an encoder's console window) inherit it, and leave the bus alone as well.
void KeepOffUnnamedSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
}

// A name the module exports as data, not code, would be called into and crash the program.
bool IsFunction(void* address) {
    Dl_info info{};
    void* entry = nullptr;
    if (::dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr) {
        return false;
    }
    // The symbol's type is the low four bits of st_info, in 32-bit and 64-bit ELF alike.
    const unsigned type = static_cast<const ElfW(Sym)*>(entry)->st_info & 0xFU;
    return type == STT_FUNC || type == STT_GNU_IFUNC;
}

} // namespace

ModuleLoader::ModuleLoader(char* programName, module::File file)
    : file_(file)
    , argv_{programName, nullptr} {}

std::string ModuleLoader::kind() const {
    return std::string("the ") + file_.kind;
}

bool ModuleLoader::load() {
    const std::string folder = ProgramFolder();
    const std::string installed = folder + "/" + VANTREL_MODULE_FROM_BIN;
    for (const std::string& candidate : {folder + "/" + file_.name, installed + "/" + file_.name}) {
        if (::access(candidate.c_str(), F_OK) == 0) {
            return loadFrom(candidate);
        }
    }
    error_ = kind() + " " + file_.name + " is missing from " + folder + " and " + installed;
    return false;
}

bool ModuleLoader::loadFrom(const std::string& path) {
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real) == nullptr) {
        error_ = "cannot load " + kind() + " " + path + ": it cannot be examined";
        return false;
    }
    if (const std::string why = Untrusted(real); !why.empty()) {
        error_ = "refusing " + kind() + " " + path + ": " + why;
        return false;
    }
    KeepOffUnnamedSessionBus();
    void* handle = ::dlopen(real, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error_ = "cannot load " + kind() + ": " + std::string(::dlerror());
        return false;
    }
    void* const versionEntry = ::dlsym(handle, module::VersionEntry);
    if (versionEntry != nullptr && !IsFunction(versionEntry)) {
        ::dlclose(handle);
        error_ = "refusing " + kind() + " " + path + ": its " + module::VersionEntry + " is not a function";
        return false;
    }
    const auto version = reinterpret_cast<VantrelModuleVersion>(versionEntry);
    const int found = version == nullptr ? 0 : version();
    if (found != module::InterfaceVersion) {
        ::dlclose(handle);
        error_ = kind() + " " + path + " has interface version " + std::to_string(found) +
                 ", and this program needs version " + std::to_string(module::InterfaceVersion) +
                 ": install vantrel and its modules from one build";
        return false;
    }
    handle_ = handle;
    return true;
}

void* ModuleLoader::symbol(const char* name) {
    if (handle_ == nullptr && !load()) {
        return nullptr;
    }
    void* entry = ::dlsym(handle_, name);
    if (entry == nullptr || !IsFunction(entry)) {
        error_ = kind() + " has no function " + name;
        return nullptr;
    }
    return entry;
}

} // namespace vantrel
