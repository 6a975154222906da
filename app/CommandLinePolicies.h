#pragma once

#include "Surroundings.h"

#include <core/Services.h>
#include <module/ModuleLoader.h>

#include <memory>
#include <string>

namespace vantrel {

// The refusals of command-line mode, told where the user is: always as "vantrel: <message>" on stderr, and in a
// warning box from the window module as well on a desktop (see Surroundings), where nobody reads stderr.
class UserReporter : public Reporter {
public:
    UserReporter(ModuleLoader& module, Surroundings& surroundings, Reporter& lines);

    void report(const std::string& message) override;

private:
    ModuleLoader& module_;
    Surroundings& surroundings_;
    Reporter& lines_;
};

// The locate dialog of command-line mode, taken from the module when it is first needed. When it cannot be shown
// (no display answers, or the module is missing), the bundled encoder of the kind asked for is chosen in its place
// when there is one that only root and the user can change; otherwise it says why not and what the user can do, and
// answers as a cancelled dialog does.
//
// It is also the settings writer of command-line mode, passing each write on: the line that says the bundled encoder
// was chosen in the dialog's place ends with whether it was remembered, and that is known only once the locate step
// has stored it.
class ModuleFileChooser : public FileChooser, public SettingsWriter {
public:
    // bundled: the path of the encoder that comes with Vantrel, of the kind the program will ask for; may be empty.
    ModuleFileChooser(ModuleLoader& module, Surroundings& surroundings, Reporter& reporter, SettingsWriter& settings,
                      std::string bundled);

    std::string chooseFile(const std::string& title, const std::vector<FileFilter>& filters,
                           const std::string& fileName) override;
    bool writeText(const std::string& name, const std::string& text) override;

private:
    std::string withoutDialog(const std::string& title, const std::string& why);

    ModuleLoader& module_;
    Surroundings& surroundings_;
    Reporter& reporter_;
    SettingsWriter& settings_;
    std::string bundled_;
    std::string bundledLine_; // the line about the bundled encoder, until its path has been written
    std::unique_ptr<FileChooser> chooser_;
};

} // namespace vantrel
