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

    QLineEdit* text1() const { return text1_; }
    QLineEdit* text2() const { return text2_; }
    QRadioButton* option1() const { return option1_; }
    QRadioButton* option2() const { return option2_; }
    QPushButton* command1() const { return command1_; }
    QPushButton* command2() const { return command2_; }
    Picture* picture(const char* name) const;
    OptionsPanel& options() const { return *options_; }
    AboutBox* aboutBox() const;

    // The actions behind the controls, callable the way a click reaches them. Start asks for the encoder on this
    // thread when it must, then starts it on another one, since starting a Windows encoder runs Wine's tools for up
    // to seconds; the window goes on answering meanwhile, and further clicks on Start wait for that start's end.
    void StartEncoding();
    bool startPending() const { return startPending_; }
    void TerminateApp();
    void ChooseInputFile();
    void ChooseOutputFile();
    // Proposes the output again for a changed input while the output holds the name proposed for the input before it,
    // or nothing; an output the user typed or chose stays.
    void FollowInput();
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
    // A file chosen in a dialog or dropped on the window. A new input proposes its output, whatever the output held:
    // the user has just named the file to encode.
    void TakeInputFile(const std::string& path);
    void TakeOutputFile(const std::string& path);

    Form1Services services_;
    EncodingState state_;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QRadioButton* option1_ = nullptr;
    QRadioButton* option2_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    OptionsPanel* options_ = nullptr;
    QPointer<AboutBox> about_;
    QFutureWatcher<LaunchResult> launching_;
    Launch launch_;
    bool startPending_ = false;
    QString proposedOutput_; // what Text2 was last given from the input
};

} // namespace vantrel
