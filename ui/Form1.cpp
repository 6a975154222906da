/*
 * Builds the main window from the control table and turns its signals into calls on the core
 * functions and services. The constructor creates and wires the controls; Load then brings the
 * stored settings and tables into them. From there the controls hold the current values, and
 * state() copies them into state_ just before an encoding is prepared or the settings are saved.
 * An encoding is prepared on the window's thread and launched on a worker, and launching_ reports
 * the result back on the window's thread; startPending_ covers the time between.
 */
#include "Form1.h"

#include "AboutBox.h"
#include "DragStrip.h"
#include "FileDrops.h"
#include "Form1Controls.h"
#include "GuiApplication.h"
#include "OptionsPanel.h"
#include "Picture.h"
#include "PictureButton.h"

#include <core/Runner.h>
#include <core/Tables.h>
#include <preview/PlayWave.h>

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtConcurrent/QtConcurrentRun>

namespace vantrel {

namespace {

// Each picture button with the storage pictures of its released and pressed looks.
struct Looks {
    const char* button;
    const char* released;
    const char* pressed;
};
// The names must match rows of the control table: picture() gives null for an unknown name, and
// its result is dereferenced unchecked.
constexpr Looks ButtonLooks[] = {
    {"Image14", "Image10", "Image11"}, // Quit
    {"Image15", "Image12", "Image13"}, // Start
    {"Image16", "Image6", "Image7"},   // Play
};

// The option button of each encoder.
struct EncoderOption {
    const char* button;
    EncoderKind encoder;
};
// Read in both directions: Load checks the button of the stored encoder, state() stores the
// encoder of the checked button.
constexpr EncoderOption EncoderOptions[] = {{"Option1", EncoderKind::L3ENC}, {"Option2", EncoderKind::TOMPG}};

std::string Text(const QLineEdit& box) {
    return box.text().toStdString();
}

} // namespace

Form1::Form1(const Form1Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , services_(services) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantrel"));
    setWindowIcon(ProgramIcon());
    setGeometry(Form1Place.pixels());
    setFixedSize(size());
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    // Comes before every lookup below, since they find the controls by the object names given
    // here.
    BuildControls(*this, Form1Controls());
    text1_ = findChild<QLineEdit*>(QStringLiteral("Text1"));
    text2_ = findChild<QLineEdit*>(QStringLiteral("Text2"));
    option1_ = findChild<QRadioButton*>(QStringLiteral("Option1"));
    option2_ = findChild<QRadioButton*>(QStringLiteral("Option2"));
    command1_ = findChild<QPushButton*>(QStringLiteral("Command1"));
    command2_ = findChild<QPushButton*>(QStringLiteral("Command2"));
    FitEncoderChoice(*option1_, *option2_);
    option1_->setChecked(true);
    // Tab enters the encoder choice at the chosen button, as one stop; Qt would enter at the first one.
    for (QRadioButton* option : {option1_, option2_}) {
        connect(option, &QAbstractButton::toggled, option,
                [option](bool checked) { option->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus); });
    }
    // Option1 was checked before the connections above existed, so no signal has set the policies
    // yet. Option1 keeps the one it was made with, and Option2 must be taken out of the Tab order
    // by hand.
    option2_->setFocusPolicy(Qt::ClickFocus);
    for (const Looks& looks : ButtonLooks) {
        qobject_cast<PictureButton*>(picture(looks.button))
            ->setLooks(*picture(looks.released), *picture(looks.pressed));
    }

    options_ = new OptionsPanel(this);

    connect(qobject_cast<DragStrip*>(picture("Image2")), &DragStrip::moved, this, &Form1::DragStep);
    connect(picture("MinButt"), &QAbstractButton::clicked, this, &Form1::Minimize);
    connect(picture("CloseButt"), &QAbstractButton::clicked, this, &Form1::TerminateApp);
    connect(picture("Image14"), &QAbstractButton::clicked, this, &Form1::TerminateApp);
    connect(picture("Image15"), &QAbstractButton::clicked, this, &Form1::StartEncoding);
    connect(picture("Image16"), &QAbstractButton::clicked, this, &Form1::PlayInput);
    connect(picture("Image3"), &QAbstractButton::clicked, this, &Form1::ChooseInputFile);
    connect(command1_, &QAbstractButton::clicked, this, &Form1::ChooseInputFile);
    connect(text1_, &QLineEdit::textChanged, this, &Form1::FollowInput);
    connect(picture("Image4"), &QAbstractButton::clicked, this, &Form1::ChooseOutputFile);
    connect(command2_, &QAbstractButton::clicked, this, &Form1::ChooseOutputFile);
    connect(picture("Image9"), &QAbstractButton::clicked, this, [this] { options_->openBeside(*this); });
    connect(picture("Image1"), &QAbstractButton::clicked, this, [this] { AboutBox::open(about_); });
    // A file dropped anywhere on the window is the input, except on the output field.
    auto* drops = new FileDrops(*this, services_.files);
    const auto takeInput = [this](const std::string& path) { TakeInputFile(path); };
    drops->route(*this, takeInput);
    drops->route(*text1_, takeInput);
    drops->route(*text2_, [this](const std::string& path) { TakeOutputFile(path); });
    // Runs on the window's thread. startPending_ is cleared last because LaunchOutcome still reads
    // launch_ and may report through a message box that returns only when closed; until then
    // StartEncoding must not replace launch_.
    connect(&launching_, &QFutureWatcher<LaunchResult>::finished, this, [this] {
        unsetCursor();
        LaunchOutcome(launch_, launching_.result(), services_.reporter);
        startPending_ = false;
    });
}

// The About box is a window of its own; it goes with the main window. A start still under way uses the services,
// which outlive the window.
Form1::~Form1() {
    launching_.waitForFinished();
    // The QPointer is null when no box exists or it has already been deleted, and deleting null
    // does nothing.
    delete about_.data();
}

void Form1::Load() {
    LoadSettings(state_, services_.settingsReader);
    if (const std::string unreadable = UnreadableSettings(services_.settingsReader); !unreadable.empty()) {
        services_.reporter.report(unreadable);
    }
    // Checking a button emits toggled, which also moves the Tab stop to it. If no row matches the
    // stored encoder, Option1 stays checked from the constructor.
    for (const EncoderOption& option : EncoderOptions) {
        if (option.encoder == state_.Encoder) {
            findChild<QRadioButton*>(QString::fromLatin1(option.button))->setChecked(true);
        }
    }
    FillTables(state_);
    options_->fill(state_);
    for (const Looks& looks : ButtonLooks) {
        qobject_cast<PictureButton*>(picture(looks.button))->showReleasedLook();
    }
    text1_->setFocus();
}

// Each call overwrites these fields from the controls, so a value written to them through the
// returned reference lasts only until the next call.
EncodingState& Form1::state() {
    state_.InputPath = Text(*text1_);
    state_.OutputPath = Text(*text2_);
    for (const EncoderOption& option : EncoderOptions) {
        if (findChild<QRadioButton*>(QString::fromLatin1(option.button))->isChecked()) {
            state_.Encoder = option.encoder;
        }
    }
    options_->readSelections(state_);
    return state_;
}

AboutBox* Form1::aboutBox() const {
    return about_;
}

Picture* Form1::picture(const char* name) const {
    return findChild<Picture*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
}

void Form1::StartEncoding() {
    // One click starts one encoder: two encoders writing one output at once would spoil it.
    if (startPending()) {
        return;
    }
    EncoderServices services{services_.files, services_.chooser, services_.settingsWriter, services_.processes,
                             services_.reporter};
    // Any outcome but Started ends the attempt here, with launch_, the cursor and startPending_
    // untouched.
    PreparedRun prepared = PrepareEncoding(state(), services);
    if (prepared.outcome != RunOutcome::Started) {
        return;
    }
    launch_ = std::move(prepared.launch);
    startPending_ = true;
    setCursor(Qt::BusyCursor);
    // The worker gets its own copy of the launch and a reference straight to the process service,
    // so it touches no member of the window. launch_ stays behind for the finished handler.
    launching_.setFuture(
        QtConcurrent::run([&processes = services_.processes, launch = launch_] { return processes.start(launch); }));
}

void Form1::TerminateApp() {
    // The qualified name reaches the core function; unqualified, this method would call itself.
    // Saving must come first, because QtProgramEnd ends the process inside end() and nothing after
    // it runs.
    vantrel::TerminateApp(state(), services_.settingsWriter);
    services_.programEnd.end();
}

void Form1::ChooseInputFile() {
    const std::string chosen =
        services_.chooser.chooseFile("Select Inputfile", {{"Wave Audio (*.wav)", "*.wav"}, {"All files", "*.*"}}, "");
    if (!chosen.empty()) {
        TakeInputFile(chosen);
    }
}

// setText emits textChanged when the text differs, so FollowInput runs before the next line and
// may leave a typed output alone. The lines after it then replace the output in every case, also
// when the same path is taken again and no signal comes.
void Form1::TakeInputFile(const std::string& path) {
    text1_->setText(QString::fromStdString(path));
    proposedOutput_ = QString::fromStdString(OutputNameFor(Text(*text1_)));
    text2_->setText(proposedOutput_);
}

void Form1::FollowInput() {
    // Text2 follows the input only while it equals the last proposal. If the proposal was "a.mp3"
    // and the user typed "b.mp3", they differ and "b.mp3" stays; once Text2 is emptied, the next
    // change of the input fills it again.
    if (!text2_->text().isEmpty() && text2_->text() != proposedOutput_) {
        return;
    }
    proposedOutput_ = text1_->text().isEmpty() ? QString() : QString::fromStdString(OutputNameFor(Text(*text1_)));
    text2_->setText(proposedOutput_);
}

void Form1::ChooseOutputFile() {
    const std::string chosen = services_.chooser.chooseFile(
        "Select Outputfile", {{"MPEG Audio Layer 3 (*.mp3)", "*.mp3"}, {"All files", "*.*"}}, "");
    if (!chosen.empty()) {
        TakeOutputFile(chosen);
    }
}

// proposedOutput_ is left as it was, so a path that differs from it stops FollowInput from
// overwriting the choice.
void Form1::TakeOutputFile(const std::string& path) {
    text2_->setText(QString::fromStdString(path));
}

void Form1::PlayInput() {
    PlayWave(Text(*text1_), WaveWait::None, services_.files, services_.sound);
}

void Form1::Minimize() {
    options_->hidePanel();
    showMinimized();
}

void Form1::DragStep(int buttonState, int x, int y) {
    // The state is a sum of bits, so this accepts the left button alone: left and right together
    // give 3 and do not move the window.
    if (buttonState != 1) {
        return;
    }
    options_->hidePanel();
    move(ToPixels(ToTwips(pos().x()) + x), pos().y());
    // pos() is read again here, so this step keeps the horizontal move just made.
    move(pos().x(), ToPixels(ToTwips(pos().y()) + y));
}

void Form1::closeEvent(QCloseEvent* event) {
    // With QtProgramEnd this call does not return; the event is accepted only under a ProgramEnd
    // whose end() does.
    TerminateApp();
    event->accept();
}

} // namespace vantrel
