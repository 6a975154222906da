// The entry points of vantrel-console-window.so, as module/Modules.h declares them. They are the only symbols the
// module exports.

#include "ConsoleWindow.h"
#include "GuiApplication.h"
#include "ReadyNotice.h"

#include <module/Modules.h>

#include <type_traits>

VANTREL_MODULE_ENTRY int vantrel_run_console(int* argc, char** argv, const VantrelConsoleJob* job) {
    const std::unique_ptr<QApplication> application = vantrel::MakeApplication(*argc, argv);
    vantrel::console::DesktopNotice notice;
    vantrel::console::ConsoleWindow window(
        {job->pid, job->terminal, job->encoderName, job->outputPath, job->outputExisted != 0, job->stopRequests},
        notice);
    window.showQuietly();
    QApplication::exec();
    return window.waitStatus().value_or(0);
}

// The definition must keep the type the loaders cast its symbol to.
static_assert(std::is_same_v<decltype(&vantrel_run_console), VantrelRunConsole>);
