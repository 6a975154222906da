// The entry points of vantrel-gui.so, as module/Modules.h declares them. They are the only symbols the module
// exports.

#include "GuiApplication.h"
#include "Interactive.h"
#include "MessageBoxReporter.h"
#include "QtFileChooser.h"

#include <module/Modules.h>

#include <type_traits>

namespace {

// The application object of command-line mode, made on its first dialog or message box and never destroyed: the
// caller may ask again, and tearing Qt down from the exit handlers, after main has returned, is not safe.
void MakeCommandLineApplication(int* argc, char** argv) {
    [[maybe_unused]] static QApplication* const application = vantrel::MakeApplication(*argc, argv).release();
}

} // namespace

VANTREL_MODULE_ENTRY int vantrel_run_window(int argc, char** argv) {
    return vantrel::RunInteractive(argc, argv);
}

VANTREL_MODULE_ENTRY vantrel::FileChooser* vantrel_new_file_chooser(int* argc, char** argv) {
    MakeCommandLineApplication(argc, argv);
    return new vantrel::QtFileChooser;
}

// For the user who started command-line mode from a file manager and reads no terminal.
VANTREL_MODULE_ENTRY void vantrel_show_warning(int* argc, char** argv, const char* message) {
    MakeCommandLineApplication(argc, argv);
    vantrel::MessageBoxReporter().report(message);
}

// Each definition must keep the type the loaders cast its symbol to.
static_assert(std::is_same_v<decltype(&vantrel_run_window), VantrelRunWindow>);
static_assert(std::is_same_v<decltype(&vantrel_new_file_chooser), VantrelNewFileChooser>);
static_assert(std::is_same_v<decltype(&vantrel_show_warning), VantrelShowWarning>);
