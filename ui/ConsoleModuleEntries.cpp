// The entry points of vantrel-console-window.so, as module/Modules.h declares them. They are the only symbols the
// module exports.

#include "ConsoleWindow.h"
#include "GuiApplication.h"
#include "ReadyNotice.h"

#include <module/Modules.h>

#include <QTimer>

#include <chrono>
#include <type_traits>

namespace {

// How long a ready notice that can still be clicked keeps the console after its window has closed: a notification
// server that keeps notices in a list may never close it.
constexpr std::chrono::minutes LingerLimit{10};

} // namespace

VANTREL_MODULE_ENTRY int vantrel_run_console(int* argc, char** argv, const VantrelConsoleJob* job) {
    using vantrel::console::ConsoleWindow;
    const std::unique_ptr<QApplication> application = vantrel::MakeApplication(*argc, argv);
    // The console ends when the window has gone and no notice waits for a click, not when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    vantrel::console::XdgOpener opener;
    vantrel::console::DesktopNotice notice(opener);
    vantrel::EncoderRun run({job->pid, job->terminal, job->outputPath, job->outputExisted != 0});
    vantrel::EncoderRun::endAtExit(&run);
    ConsoleWindow window(run, job->encoderName, job->stopRequests, notice);
    QTimer linger;
    linger.setSingleShot(true);
    const auto end = [&notice] {
        notice.withdraw();
        QApplication::quit();
    };
    QObject::connect(&window, &ConsoleWindow::closed, [&] {
        // A failure notice leads to the window, which is gone now.
        if (notice.waiting() && window.state() == ConsoleWindow::State::Succeeded) {
            linger.start(LingerLimit);
        } else {
            end();
        }
    });
    // While the window shows, it stops the encoder and closes itself; after, nothing else keeps the console.
    QObject::connect(&window, &ConsoleWindow::endRequested, [&] {
        if (!window.isVisible()) {
            end();
        }
    });
    QObject::connect(&linger, &QTimer::timeout, end);
    QObject::connect(&notice, &vantrel::console::DesktopNotice::settled, [&] {
        if (!window.isVisible()) {
            QApplication::quit();
        }
    });
    window.showQuietly();
    QApplication::exec();
    return run.waitStatus().value_or(0);
}

// The definition must keep the type the loaders cast its symbol to.
static_assert(std::is_same_v<decltype(&vantrel_run_console), VantrelRunConsole>);
