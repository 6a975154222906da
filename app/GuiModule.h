#pragma once

#include "Surroundings.h"

#include <core/Services.h>

#include <memory>
#include <string>

namespace vantrel {

// vantrel-gui.so, which holds everything that needs Qt. It is loaded only when a window or a dialog is wanted, so
// that command-line mode with a stored encoder never loads Qt. Looked for beside the program first (the build
// folder), then in the folder it is installed to.
class GuiModule {
public:
    explicit GuiModule(char* programName);

    // The named entry point, the module loaded on first use; null, with error() saying why, when it cannot be had.
    void* symbol(const char* name);
    const std::string& error() const { return error_; }

    // The arguments command-line mode gives Qt. Only the program name reaches it: the argument text is an input
    // path, not options for the toolkit. Qt keeps references to both for the life of its application object.
    int* qtArgc() { return &argc_; }
    char** qtArgv() { return argv_; }

private:
    bool load();

    void* handle_ = nullptr;
    std::string error_;
    int argc_ = 1;
    char* argv_[2];
};

// The refusals of command-line mode, told where the user is: always as "vantrel: <message>" on stderr, and in a
// warning box from the window module as well on a desktop (see Surroundings), where nobody reads stderr.
class UserReporter : public Reporter {
public:
    UserReporter(GuiModule& module, Surroundings& surroundings, Reporter& lines);

    void report(const std::string& message) override;

private:
    GuiModule& module_;
    Surroundings& surroundings_;
    Reporter& lines_;
};

// The locate dialog of command-line mode, taken from the module when it is first needed. When it cannot be shown
// (no display answers, or the module is missing), the bundled encoder of the kind asked for is chosen in its place
// when there is one; otherwise it says what the user can do and answers as a cancelled dialog does.
class ModuleFileChooser : public FileChooser {
public:
    // bundled: the path of the encoder that comes with Vantrel, of the kind the program will ask for; may be empty.
    ModuleFileChooser(GuiModule& module, Surroundings& surroundings, Reporter& reporter, std::string bundled);

    std::string chooseFile(const std::string& title, const std::vector<FileFilter>& filters,
                           const std::string& fileName) override;

private:
    std::string withoutDialog(const std::string& title, const std::string& why);

    GuiModule& module_;
    Surroundings& surroundings_;
    Reporter& reporter_;
    std::string bundled_;
    std::unique_ptr<FileChooser> chooser_;
};

} // namespace vantrel
