#include "GuiModule.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace vantrel {

namespace {

constexpr const char* ModuleName = "vantrel-gui.so";

std::string ProgramFolder() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) {
        return ".";
    }
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

bool HasValue(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace

bool HasDisplay() {
    return HasValue("QT_QPA_PLATFORM") || HasValue("DISPLAY") || HasValue("WAYLAND_DISPLAY");
}

bool GuiModule::load() {
    const std::string folder = ProgramFolder();
    for (const std::string& candidate :
         {folder + "/" + ModuleName, folder + "/../" + VANTREL_MODULE_DIR + "/" + ModuleName}) {
        if (::access(candidate.c_str(), F_OK) != 0) {
            continue;
        }
        handle_ = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            error_ = "cannot load the window module: " + std::string(::dlerror());
        }
        return handle_ != nullptr;
    }
    error_ = std::string("the window module ") + ModuleName + " is missing from " + folder + " and " + folder + "/../" +
             VANTREL_MODULE_DIR;
    return false;
}

void* GuiModule::symbol(const char* name) {
    if (handle_ == nullptr && !load()) {
        return nullptr;
    }
    void* entry = ::dlsym(handle_, name);
    if (entry == nullptr) {
        error_ = std::string("the window module has no ") + name;
    }
    return entry;
}

ModuleFileChooser::ModuleFileChooser(GuiModule& module, char* programName, Reporter& reporter)
    : module_(module)
    , reporter_(reporter)
    , argv_{programName, nullptr} {}

std::string ModuleFileChooser::chooseFile(const std::string& title, const std::vector<FileFilter>& filters,
                                          const std::string& fileName) {
    if (!chooser_) {
        // Without a display Qt would abort the program, and "DefaultEncoder" would not be saved.
        if (!HasDisplay()) {
            reporter_.report("Cannot ask \"" + title + "\": there is no display to show the dialog on.");
            return {};
        }
        using NewFileChooser = FileChooser* (*)(int*, char**);
        const auto create = reinterpret_cast<NewFileChooser>(module_.symbol("vantrel_new_file_chooser"));
        if (create == nullptr) {
            reporter_.report("Cannot ask \"" + title + "\": " + module_.error() + ".");
            return {};
        }
        chooser_.reset(create(&argc_, argv_));
    }
    return chooser_->chooseFile(title, filters, fileName);
}

} // namespace vantrel
