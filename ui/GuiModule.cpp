// The entry points of vantrel-gui.so, which the program loads only when it needs a window or a dialog, so that
// command-line mode starts without Qt.

#include "GuiApplication.h"
#include "Interactive.h"
#include "QtFileChooser.h"

#include <console/ConsoleEntry.h>
#include <console/ConsoleWindow.h>
#include <console/ReadyNotice.h>

#define VANTREL_EXPORT extern "C" __attribute__((visibility("default")))

VANTREL_EXPORT int vantrel_run_window(int argc, char** argv) {
    return vantrel::RunInteractive(argc, argv);
}

// The locate dialog of command-line mode. The application object is made once and never destroyed: the caller may
// ask again, and tearing Qt down from the exit handlers, after main has returned, is not safe.
VANTREL_EXPORT vantrel::FileChooser* vantrel_new_file_chooser(int* argc, char** argv) {
    [[maybe_unused]] static QApplication* const application = vantrel::makeApplication(*argc, argv).release();
    return new vantrel::QtFileChooser;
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
