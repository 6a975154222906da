#include "Form1.h"

#include "AboutBox.h"
#include "DragStrip.h"
#include "Form1Controls.h"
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
constexpr Looks ButtonLooks[] = {
    {"Image14", "Image10", "Image11"}, // Quit
    {"Image15", "Image12", "Image13"}, // Start
    {"Image16", "Image6", "Image7"},   // Play
};

std::string Text(const QLineEdit& box) {
    return box.text().toStdString();
}

} // namespace

Form1::Form1(const Form1Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_services(services) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantrel"));
    setWindowIcon(QIcon(loadPicture(QStringLiteral("icon"))));
    setGeometry(Form1Place.pixels());
    setFixedSize(size());
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    BuildControls(*this, Form1Controls());
    m_text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
    m_text2 = findChild<QLineEdit*>(QStringLiteral("Text2"));
    m_option1 = findChild<QRadioButton*>(QStringLiteral("Option1"));
    m_option2 = findChild<QRadioButton*>(QStringLiteral("Option2"));
    m_command1 = findChild<QPushButton*>(QStringLiteral("Command1"));
    m_command2 = findChild<QPushButton*>(QStringLiteral("Command2"));
    FitEncoderChoice(*m_option1, *m_option2);
    m_option1->setChecked(true);
    // Tab enters the encoder choice at the chosen button, as one stop; Qt would enter at the first one.
    for (QRadioButton* option : {m_option1, m_option2})
        connect(option, &QAbstractButton::toggled, option,
                [option](bool checked) { option->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus); });
    m_option2->setFocusPolicy(Qt::ClickFocus);
    for (const Looks& looks : ButtonLooks)
        qobject_cast<PictureButton*>(picture(looks.button))
            ->setLooks(*picture(looks.released), *picture(looks.pressed));

    m_options = new OptionsPanel(this);

    connect(qobject_cast<DragStrip*>(picture("Image2")), &DragStrip::moved, this, &Form1::DragStep);
    connect(picture("MinButt"), &QAbstractButton::clicked, this, &Form1::Minimize);
    connect(picture("CloseButt"), &QAbstractButton::clicked, this, &Form1::TerminateApp);
    connect(picture("Image14"), &QAbstractButton::clicked, this, &Form1::TerminateApp);
    connect(picture("Image15"), &QAbstractButton::clicked, this, &Form1::StartEncoding);
    connect(picture("Image16"), &QAbstractButton::clicked, this, &Form1::PlayInput);
    connect(picture("Image3"), &QAbstractButton::clicked, this, &Form1::ChooseInputFile);
    connect(m_command1, &QAbstractButton::clicked, this, &Form1::ChooseInputFile);
    connect(picture("Image4"), &QAbstractButton::clicked, this, &Form1::ChooseOutputFile);
    connect(m_command2, &QAbstractButton::clicked, this, &Form1::ChooseOutputFile);
    connect(picture("Image9"), &QAbstractButton::clicked, this, [this] { m_options->openBeside(*this); });
    connect(picture("Image1"), &QAbstractButton::clicked, this, [this] { AboutBox::open(m_about); });
    connect(&m_launching, &QFutureWatcher<LaunchResult>::finished, this, [this] {
        unsetCursor();
        LaunchOutcome(m_launch, m_launching.result(), m_services.reporter);
        m_startPending = false;
    });
}

// The About box is a window of its own; it goes with the main window. A start still under way uses the services,
// which outlive the window.
Form1::~Form1() {
    m_launching.waitForFinished();
    delete m_about.data();
}

void Form1::Load() {
    LoadSettings(m_state, m_services.settingsReader);
    if (const std::string unreadable = UnreadableSettings(m_services.settingsReader); !unreadable.empty())
        m_services.reporter.report(unreadable);
    (m_state.Encoder == EncoderKind::TOMPG ? m_option2 : m_option1)->setChecked(true);
    FillTables(m_state);
    m_options->fill(m_state);
    for (const Looks& looks : ButtonLooks)
        qobject_cast<PictureButton*>(picture(looks.button))->showReleasedLook();
    m_text1->setFocus();
}

EncodingState& Form1::state() {
    m_state.InputPath = Text(*m_text1);
    m_state.OutputPath = Text(*m_text2);
    m_state.Encoder = m_option2->isChecked() ? EncoderKind::TOMPG : EncoderKind::L3ENC;
    m_options->readSelections(m_state);
    return m_state;
}

AboutBox* Form1::aboutBox() const {
    return m_about;
}

Picture* Form1::picture(const char* name) const {
    return findChild<Picture*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
}

void Form1::StartEncoding() {
    // One click starts one encoder: two encoders writing one output at once would spoil it.
    if (startPending())
        return;
    EncoderServices services{m_services.files, m_services.chooser, m_services.settingsWriter, m_services.processes,
                             m_services.reporter};
    PreparedRun prepared = PrepareEncoding(state(), services);
    if (prepared.outcome != RunOutcome::Started)
        return;
    m_launch = std::move(prepared.launch);
    m_startPending = true;
    setCursor(Qt::BusyCursor);
    m_launching.setFuture(
        QtConcurrent::run([&processes = m_services.processes, launch = m_launch] { return processes.start(launch); }));
}

void Form1::TerminateApp() {
    vantrel::TerminateApp(state(), m_services.settingsWriter);
    m_services.programEnd.end();
}

void Form1::ChooseInputFile() {
    const std::string chosen =
        m_services.chooser.chooseFile("Select Inputfile", {{"Wave Audio (*.wav)", "*.wav"}, {"All files", "*.*"}}, "");
    if (chosen.empty())
        return;
    m_text1->setText(QString::fromStdString(chosen));
    m_text2->setText(QString::fromStdString(OutputNameFor(Text(*m_text1))));
}

void Form1::ChooseOutputFile() {
    const std::string chosen = m_services.chooser.chooseFile(
        "Select Outputfile", {{"MPEG Audio Layer 3 (*.mp3)", "*.mp3"}, {"All files", "*.*"}}, "");
    if (chosen.empty())
        return;
    m_text2->setText(QString::fromStdString(chosen));
}

void Form1::PlayInput() {
    PlayWave(Text(*m_text1), 0, m_services.files, m_services.sound);
}

void Form1::Minimize() {
    m_options->hidePanel();
    showMinimized();
}

void Form1::DragStep(int buttonState, int x, int y) {
    if (buttonState != 1)
        return;
    m_options->hidePanel();
    move(toPixels(toTwips(pos().x()) + x), pos().y());
    move(pos().x(), toPixels(toTwips(pos().y()) + y));
}

void Form1::closeEvent(QCloseEvent* event) {
    TerminateApp();
    event->accept();
}

} // namespace vantrel
