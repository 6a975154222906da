#include "CommandLinePolicies.h"

#include <module/ModulePath.h>

#include <utility>

namespace vantrel {

namespace {

// Whoever may change the bundled encoder or a folder above it chooses what this program runs, and goes on choosing
// once its path is remembered: it is examined as a module is. Why it is not to be used; empty when it may be.
std::string UntrustedEncoder(const std::string& encoder) {
    const ModulePath examined = ExamineModulePath(encoder);
    return examined.real.empty() ? "it cannot be examined" : examined.untrusted;
}

} // namespace

UserReporter::UserReporter(ModuleLoader& module, Surroundings& surroundings, Reporter& lines)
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
        // Goes to lines_ and not back through report(), which would ask for the same entry again
        // and could call itself without end.
        lines_.report("Cannot show this in a window: " + module_.error() + ".");
        return;
    }
    show(module_.qtArgc(), module_.qtArgv(), message.c_str());
}

ModuleFileChooser::ModuleFileChooser(ModuleLoader& module, Surroundings& surroundings, Reporter& reporter,
                                     SettingsWriter& settings, std::string bundled)
    : module_(module)
    , surroundings_(surroundings)
    , reporter_(reporter)
    , settings_(settings)
    , bundled_(std::move(bundled)) {}

std::string ModuleFileChooser::chooseFile(const std::string& title, const std::vector<FileFilter>& filters,
                                          const std::string& fileName) {
    // The display and the module are checked only until a chooser exists. A failed attempt stores
    // nothing, so the next call tries again.
    if (!chooser_) {
        // Without a display Qt would abort the program, and "DefaultEncoder" would not be saved.
        if (!surroundings_.displayReachable()) {
            return withoutDialog(title, "there is no display to show the dialog on");
        }
        const auto create = module_.entry<VantrelNewFileChooser>(module::NewFileChooserEntry);
        if (create == nullptr) {
            return withoutDialog(title, module_.error());
        }
        chooser_.reset(create(module_.qtArgc(), module_.qtArgv()));
    }
    return chooser_->chooseFile(title, filters, fileName);
}

std::string ModuleFileChooser::withoutDialog(const std::string& title, const std::string& why) {
    const std::string cannotAsk = "Cannot ask \"" + title + "\": " + why + ". ";
    const std::string chooseOnADesktop = "Start vantrel once on a desktop to choose the encoder, or ";
    if (bundled_.empty()) {
        reporter_.report(cannotAsk + chooseOnADesktop +
                         "install the bundled encoders vantrel-l3enc and vantrel-tompg beside vantrel.");
        return {};
    }
    if (const std::string untrusted = UntrustedEncoder(bundled_); !untrusted.empty()) {
        reporter_.report(cannotAsk + "The bundled encoder " + bundled_ + " is not used: " + untrusted + ". " +
                         chooseOnADesktop +
                         "install vantrel and its bundled encoders where only root and you can write.");
        return {};
    }
    bundledLine_ = cannotAsk + "Using the bundled encoder " + bundled_;
    return bundled_;
}

bool ModuleFileChooser::writeText(const std::string& name, const std::string& text) {
    const bool stored = settings_.writeText(name, text);
    // The write comes first because the line's ending depends on its result. Writing any other
    // value leaves the line waiting, and clearing it keeps a second write of the same path silent.
    if (!bundledLine_.empty() && text == bundled_) {
        reporter_.report(bundledLine_ + (stored ? ", and remembering it." : "; it cannot be remembered."));
        bundledLine_.clear();
    }
    return stored;
}

} // namespace vantrel
