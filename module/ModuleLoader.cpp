/*
 * Finds a module's shared library, opens it and hands out its functions by name. symbol() loads
 * the module on first use, through load(), which picks the file, and loadFrom(), which checks its
 * path, opens it and compares interface versions. handle_ is set only once all of that has
 * succeeded, so after a failure the next symbol() call tries again. Failures are returned as false
 * or null, with the reason in error_.
 */
#include "ModuleLoader.h"

#include "ModulePath.h"

#include <platform/Bootstrap.h>
#include <platform/ProgramFolder.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

namespace vantrel {

namespace {

// A name the module exports as data, not code, would be called into and crash the program.
bool IsFunction(void* address) {
    Dl_info info{};
    void* entry = nullptr;
    // dladdr1 can find the library but no symbol for the address, which leaves entry null.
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
    // The first file that exists decides: if it is then refused, the installed one is not tried.
    for (const std::string& candidate : {folder + "/" + file_.name, installed + "/" + file_.name}) {
        if (::access(candidate.c_str(), F_OK) == 0) {
            return loadFrom(candidate);
        }
    }
    error_ = kind() + " " + file_.name + " is missing from " + folder + " and " + installed;
    return false;
}

bool ModuleLoader::loadFrom(const std::string& path) {
    const ModulePath examined = ExamineModulePath(path);
    if (examined.real.empty()) {
        error_ = "cannot load " + kind() + " " + path + ": it cannot be examined";
        return false;
    }
    if (const std::string& why = examined.untrusted; !why.empty()) {
        error_ = "refusing " + kind() + " " + path + ": " + why;
        return false;
    }
    bootstrap::KeepOffUnnamedSessionBus();
    // Opening runs the module's initialisers, so the path is judged before this. RTLD_NOW makes an
    // unresolved function fail here, not at its first call.
    void* handle = ::dlopen(examined.real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error_ = "cannot load " + kind() + ": " + std::string(::dlerror());
        return false;
    }
    void* const versionEntry = ::dlsym(handle, module::VersionEntry);
    // A missing entry passes this test and counts as version 0 below.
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
    // Once loaded, the handle is reused, so the checks are not repeated for each name.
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
