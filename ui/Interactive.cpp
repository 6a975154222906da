#include "Interactive.h"

#include "Form1.h"
#include "GuiApplication.h"
#include "MessageBoxReporter.h"
#include "QtFileChooser.h"

#include <core/PosixFileSystem.h>
#include <core/PosixProcessStarter.h>
#include <core/RegistrySettings.h>
#include <core/WineFallback.h>
#include <preview/SdlSoundService.h>
#include <settings/RegistryStore.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace vantrel {

namespace {

// The file dialog and the message box open over the main window, which is made after the services it is given.
class WindowDialogs : public FileChooser, public Reporter {
public:
    void setWindow(QWidget& window) { m_window = &window; }

    std::string chooseFile(const std::string& title, const std::vector<FileFilter>& filters,
                           const std::string& fileName) override {
        return QtFileChooser(m_window).chooseFile(title, filters, fileName);
    }
    void report(const std::string& message) override { MessageBoxReporter(m_window).report(message); }

private:
    QWidget* m_window = nullptr;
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
    const std::unique_ptr<QApplication> application = makeApplication(argc, argv);
    PosixFileSystem files;
    WindowDialogs dialogs;
    RegistryStore store(DefaultStorePath());
    RegistrySettings settings(store);
    // Each encoding gets a console window of its own, as a command-line program gets on the desktop.
    PosixProcessStarter direct(QCoreApplication::applicationDirPath().toStdString() + "/vantrel-console");
    PosixWineTools wine;
    WineFallbackStarter processes(direct, wine);
    SdlSoundService sound;
    QtProgramEnd programEnd;

    Form1 form(Form1Services{files, dialogs, settings, settings, processes, dialogs, sound, programEnd});
    dialogs.setWindow(form);
    form.Load();
    form.show();
    return QApplication::exec();
}

} // namespace vantrel
