#pragma once

#include <core/EncodingState.h>
#include <core/Services.h>
#include <core/Startup.h>

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantrel {

class AboutBox;
class OptionsPanel;
class Picture;
class SoundService;

// Ends the program at once: the real one ends the process; tests record the call.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    virtual void end() = 0;
};

struct Form1Services {
    FileSystem& files;
    FileChooser& chooser;
    SettingsReader& settingsReader;
    SettingsWriter& settingsWriter;
    ProcessStarter& processes;
    Reporter& reporter;
    SoundService& sound;
    ProgramEnd& programEnd;
};

// The main window: frameless and skinned, every control at its place from one table in twips. Each control keeps its
// name as its object name (Text1, Image15, MinButt, ...), so findChild<Picture*>("Image15") reaches any picture.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(const Form1Services& services, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up before the first show: the stored settings, both tables into the Options panel's lists, the released
    // looks on the three picture buttons, the focus in Text1.
    void Load();

    // The state as a runner sees it: Text1, Text2, the encoder choice and the panel's selections are read from their
    // controls first, since each shown field and its control are one value. The encoder paths live only here.
    EncodingState& state();

    QLineEdit* text1() const { return m_text1; }
    QLineEdit* text2() const { return m_text2; }
    QRadioButton* option1() const { return m_option1; }
    QRadioButton* option2() const { return m_option2; }
    QPushButton* command1() const { return m_command1; }
    QPushButton* command2() const { return m_command2; }
    Picture* picture(const char* name) const;
    OptionsPanel& options() const { return *m_options; }
    AboutBox* aboutBox() const;

    // The actions behind the controls, callable the way a click reaches them. Start asks for the encoder on this
    // thread when it must, then starts it on another one, since starting a Windows encoder runs Wine's tools for up
    // to seconds; the window goes on answering meanwhile, and further clicks on Start wait for that start's end.
    void StartEncoding();
    bool startPending() const { return m_startPending; }
    void TerminateApp();
    void ChooseInputFile();
    void ChooseOutputFile();
    void PlayInput();
    void Minimize();
    // One MouseMove of the drag strip: button state bits (1 left, 2 right, 4 middle), pointer X, Y in twips
    // relative to the strip's top-left corner.
    void DragStep(int buttonState, int x, int y);

protected:
    // A close request from the platform (task-bar close, Alt+F4) ends the program like Quit, so the choice is saved
    // and nothing runs on without a window.
    void closeEvent(QCloseEvent* event) override;

private:
    Form1Services m_services;
    EncodingState m_state;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QRadioButton* m_option1 = nullptr;
    QRadioButton* m_option2 = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    OptionsPanel* m_options = nullptr;
    QPointer<AboutBox> m_about;
    QFutureWatcher<LaunchResult> m_launching;
    Launch m_launch;
    bool m_startPending = false;
};

} // namespace vantrel
