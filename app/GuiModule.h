#pragma once

#include <core/Services.h>

#include <memory>
#include <string>

namespace vantrel {

// vantrel-gui.so, which holds everything that needs Qt. It is loaded only when a window or a dialog is wanted, so
// that command-line mode with a stored encoder never loads Qt. Looked for beside the program first (the build
// folder), then in the folder it is installed to.
class GuiModule {
public:
    // The named entry point, the module loaded on first use; null, with error() saying why, when it cannot be had.
    void* symbol(const char* name);
    const std::string& error() const { return error_; }

private:
    bool load();

    void* handle_ = nullptr;
    std::string error_;
};

// Whether a window can be shown at all: without a display Qt aborts the program instead of reporting.
bool HasDisplay();

// The locate dialog of command-line mode, taken from the module when it is first needed. When it cannot be shown,
// it says why and answers as a cancelled dialog does.
class ModuleFileChooser : public FileChooser {
public:
    ModuleFileChooser(GuiModule& module, char* programName, Reporter& reporter);

    std::string chooseFile(const std::string& title, const std::vector<FileFilter>& filters,
                           const std::string& fileName) override;

private:
    GuiModule& module_;
    Reporter& reporter_;
    // Only the program name reaches Qt: the argument text is an input path, not options for the toolkit. Qt keeps
    // references to both for the life of its application object.
    int argc_ = 1;
    char* argv_[2];
    std::unique_ptr<FileChooser> chooser_;
};

} // namespace vantrel
