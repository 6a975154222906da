/*
 * Finds and loads the window module on first use, and builds the command-line reporter and file
 * chooser on top of it. A request for an entry point goes through symbol(), which loads the module
 * if needed, checks its interface version and then looks up the name. Failures come back as null
 * with the reason in error_, which the reporter and the chooser put into their own messages. Both
 * ask about the display before they touch the module.
 */
#include "GuiModule.h"

#include <platform/ProgramFolder.h>

#include <dlfcn.h>
#include <unistd.h>

namespace vantrel {

// The closing null ends the list as in main's own argv; argc_ stays 1 and does not count it.
GuiModule::GuiModule(char* programName)
    : argv_{programName, nullptr} {}

bool GuiModule::load() {
    const std::string folder = ProgramFolder();
    const std::string installed = folder + "/" + VANTREL_MODULE_FROM_BIN;
    for (const std::string& candidate : {folder + "/" + module::FileName, installed + "/" + module::FileName}) {
        // Only existence is tested, so the first file found decides: if it then fails to load or
        // has the wrong version, the second folder is not tried and the error speaks of the first
        // file.
        if (::access(candidate.c_str(), F_OK) == 0) {
            return loadFrom(candidate);
        }
    }
    error_ = std::string("the window module ") + module::FileName + " is missing from " + folder + " and " + installed;
    return false;
}

bool GuiModule::loadFrom(const std::string& path) {
    // RTLD_NOW resolves the module's undefined symbols here, so a missing one becomes an error
    // message instead of ending the program at a later call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error_ = "cannot load the window module: " + std::string(::dlerror());
        return false;
    }
    const auto version = reinterpret_cast<VantrelModuleVersion>(::dlsym(handle, module::VersionEntry));
    // A module without the version entry counts as version 0, and the message below then names 0
    // as the version found.
    const int found = version == nullptr ? 0 : version();
    if (found != module::InterfaceVersion) {
        ::dlclose(handle);
        error_ = "the window module " + path + " has interface version " + std::to_string(found) +
                 ", and this program needs version " + std::to_string(module::InterfaceVersion) +
                 ": install vantrel and its window module from one build";
        return false;
    }
    // Set only once the version has matched, so symbol() never looks up names in a rejected
    // module.
    handle_ = handle;
    return true;
}

void* GuiModule::symbol(const char* name) {
    // After a failed load handle_ is still null, so each later request searches again and renews
    // error_.
    if (handle_ == nullptr && !load()) {
        return nullptr;
    }
    void* entry = ::dlsym(handle_, name);
    if (entry == nullptr) {
        error_ = std::string("the window module has no ") + name;
    }
    return entry;
}

UserReporter::UserReporter(GuiModule& module, Surroundings& surroundings, Reporter& lines)
    : module_(module)
    , surroundings_(surroundings)
    , lines_(lines) {}

void UserReporter::report(const std::string& message) {
    // Asked first, so that a display that did not answer is said before the message it could not show.
    const bool onDesktop = surroundings_.onDesktop();
    lines_.report(message);
    if (!onDesktop) {
        return;
    }
    const auto show = module_.entry<VantrelShowWarning>(module::ShowWarningEntry);
    if (show == nullptr) {
        // Written straight to lines_, since going through report() would need the very entry that
        // was not found.
        lines_.report("Cannot show this in a window: " + module_.error() + ".");
        return;
    }
    show(module_.qtArgc(), module_.qtArgv(), message.c_str());
}

ModuleFileChooser::ModuleFileChooser(GuiModule& module, Surroundings& surroundings, Reporter& reporter,
                                     std::string bundled)
    : module_(module)
    , surroundings_(surroundings)
    , reporter_(reporter)
    , bundled_(std::move(bundled)) {}

std::string ModuleFileChooser::chooseFile(const std::string& title, const std::vector<FileFilter>& filters,
                                          const std::string& fileName) {
    if (!chooser_) {
        // Without a display Qt would abort the program, and "DefaultEncoder" would not be saved.
        if (!surroundings_.displayReachable()) {
            return withoutDialog(title, "there is no display to show the dialog on");
        }
        const auto create = module_.entry<VantrelNewFileChooser>(module::NewFileChooserEntry);
        if (create == nullptr) {
            return withoutDialog(title, module_.error());
        }
        // The chooser is owned from here on and reused, so later questions skip the display and
        // module checks.
        chooser_.reset(create(module_.qtArgc(), module_.qtArgv()));
    }
    return chooser_->chooseFile(title, filters, fileName);
}

std::string ModuleFileChooser::withoutDialog(const std::string& title, const std::string& why) {
    // With the title "T" and no display, this reads: Cannot ask "T": there is no display to show
    // the dialog on.
    const std::string cannotAsk = "Cannot ask \"" + title + "\": " + why + ". ";
    if (bundled_.empty()) {
        reporter_.report(cannotAsk + "Start vantrel once on a desktop to choose the encoder, or install the bundled "
                                     "encoders vantrel-l3enc and vantrel-tompg beside vantrel.");
        return {};
    }
    reporter_.report(cannotAsk + "Using the bundled encoder " + bundled_ + ", and remembering it.");
    return bundled_;
}

} // namespace vantrel
