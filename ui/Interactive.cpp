#include "Interactive.h"

#include "Form1.h"
#include "GuiApplication.h"
#include "MessageBoxReporter.h"
#include "QtFileChooser.h"

#include <platform/PlatformServices.h>
#include <preview/SdlSoundService.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>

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
    SdlSoundService sound;
    QtProgramEnd programEnd;

    Form1 form(Form1Services{platform.files, dialogs, platform.settings, platform.settings, processes, dialogs, sound,
                             programEnd});
    dialogs.setWindow(form);
    form.Load();
    form.show();
    return QApplication::exec();
}

} // namespace vantrel
