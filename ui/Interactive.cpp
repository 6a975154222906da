#include "Interactive.h"

#include "Form1.h"
#include "GuiApplication.h"
#include "MessageBoxReporter.h"
#include "QtFileChooser.h"

#include <module/ModuleLoader.h>
#include <platform/OneLine.h>
#include <platform/PlatformServices.h>
#include <preview/DeferredSoundService.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace vantrel {

namespace {

// The file dialog and the message box open over the main window, which is made after the services it is given.
class WindowDialogs : public FileChooser, public Reporter {
public:
    void setWindow(QWidget& window) { window_ = &window; }

    std::string chooseFile(const std::string& title, const std::vector<FileFilter>& filters,
                           const std::string& fileName) override {
        return QtFileChooser(window_).chooseFile(title, filters, fileName);
    }
    void report(const std::string& message) override { MessageBoxReporter(window_).report(message); }

private:
    QWidget* window_ = nullptr;
};

// Runs a task once the window has been painted for the first time, from the event loop, so that it comes after
// the paint has gone out to the display.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget& window, std::function<void()> task)
        : task_(std::move(task)) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && task_) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, std::exchange(task_, {}));
        }
        return false;
    }

private:
    std::function<void()> task_;
};

// The sound service of vantrel-sound.so. Without it the Play picture does nothing, as for a file that cannot be
// played, and stderr says why once.
std::unique_ptr<SoundService> LoadSound(ModuleLoader& module) {
    const auto create = module.entry<VantrelNewSoundService>(module::NewSoundServiceEntry);
    if (create == nullptr) {
        std::fprintf(stderr, "vantrel: no sound for the preview: %s\n", OneLine(module.error()).c_str());
        return nullptr;
    }
    return std::unique_ptr<SoundService>(create());
}

// The choice is saved before the end, and nothing else is left to keep: the program ends at once, as command-line
// mode does. Tearing down would wait on the sound service's worker, which may wait on a sound server or device for as
// long as they take, and run the main window's end a second time from its close event.
class QtProgramEnd : public ProgramEnd {
public:
    void end() override {
        std::fflush(nullptr);
        std::_Exit(0);
    }
};

} // namespace

int RunInteractive(int argc, char** argv) {
    const std::unique_ptr<QApplication> application = MakeApplication(argc, argv);
    PlatformServices platform;
    WindowDialogs dialogs;
    // Each encoding gets a console window of its own, as a command-line program gets on the desktop.
    WineFallbackStarter processes = platform.encoderStarter(platform.withConsole);
    // The sound's libraries (SDL, libsndfile and theirs) load in the background once the window is up.
    ModuleLoader soundModule(argv[0], module::Sound);
    DeferredSoundService sound([&soundModule] { return LoadSound(soundModule); });
    QtProgramEnd programEnd;

    Form1 form(Form1Services{platform.files, dialogs, platform.settings, platform.settings, processes, dialogs, sound,
                             programEnd});
    dialogs.setWindow(form);
    form.Load();
    form.show();
    const AfterFirstPaint loadSound(form, [&sound] { sound.prepare(); });
    return QApplication::exec();
}

} // namespace vantrel
