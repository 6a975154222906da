// The entry points of vantrel-gui.so, which the program loads only when it needs a window or a dialog, so that
// command-line mode starts without Qt.

#include "GuiApplication.h"
#include "Interactive.h"
#include "MessageBoxReporter.h"
#include "QtFileChooser.h"

#include <console/ConsoleEntry.h>
#include <console/ConsoleWindow.h>
#include <console/ReadyNotice.h>

#define VANTREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The application object of command-line mode, made on its first dialog or message box and never destroyed: the
// caller may ask again, and tearing Qt down from the exit handlers, after main has returned, is not safe.
void MakeCommandLineApplication(int* argc, char** argv) {
    [[maybe_unused]] static QApplication* const application = vantrel::makeApplication(*argc, argv).release();
}

} // namespace

VANTREL_EXPORT int vantrel_run_window(int argc, char** argv) {
    return vantrel::RunInteractive(argc, argv);
}

// The locate dialog of command-line mode.
VANTREL_EXPORT vantrel::FileChooser* vantrel_new_file_chooser(int* argc, char** argv) {
    MakeCommandLineApplication(argc, argv);
    return new vantrel::QtFileChooser;
}

// A refusal of command-line mode in a warning box titled "Vantrel", for the user who started it from a file manager
// and reads no terminal; returns when the box is closed.
VANTREL_EXPORT void vantrel_show_warning(int* argc, char** argv, const char* message) {
    MakeCommandLineApplication(argc, argv);
    vantrel::MessageBoxReporter().report(message);
}

// The window of one encoder run, for vantrel-console once it has started the encoder.
VANTREL_EXPORT int vantrel_run_console(int* argc, char** argv, const VantrelConsoleJob* job) {
    const std::unique_ptr<QApplication> application = vantrel::makeApplication(*argc, argv);
    vantrel::console::DesktopNotice notice;
    vantrel::console::ConsoleWindow window({job->pid, job->terminal, job->encoderName, job->outputPath}, notice);
    window.showQuietly();
    QApplication::exec();
    return window.waitStatus().value_or(0);
}
