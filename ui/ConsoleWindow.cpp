#include "ConsoleWindow.h"

#include "ConsoleTitle.h"
#include "EndNotices.h"
#include "ReadyNotice.h"
#include "WrittenFormat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::console {

namespace {

constexpr int RefreshMs = 50;
constexpr std::size_t ReadSize = 65536;
// At most 16 reads of 65536 bytes, 1 MiB, before the event loop gets its turn.
constexpr int ReadsPerTurn = 16;

QString Text(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The encoder's last line that holds more than blanks, for the failure notice.
std::string LastLine(const TerminalText& text) {
    for (std::size_t i = text.lineCount(); i > 0; --i) {
        const std::string line = text.line(i - 1);
        if (const std::size_t end = line.find_last_not_of(" \t"); end != std::string::npos) {
            return line.substr(0, end + 1);
        }
    }
    return {};
}

} // namespace

ConsoleWindow::ConsoleWindow(EncoderRun& run, std::string encoderName, int stopRequests, ReadyNotice& notice,
                             QWidget* parent)
    : QWidget(parent, Qt::Window)
    , run_(run)
    , encoderName_(std::move(encoderName))
    , notice_(notice) {
    setObjectName(QStringLiteral("Console"));
    clock_.start();
    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("ConsoleView"));
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_->setAccessibleName(QStringLiteral("Encoder output"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    const QFontMetrics metrics(view_->font());
    // Room for a terminal's 80 columns beside the scroll bar.
    resize(metrics.horizontalAdvance(QLatin1Char('x')) * 80 + view_->verticalScrollBar()->sizeHint().width() +
               2 * static_cast<int>(view_->document()->documentMargin()) + 2 * view_->frameWidth(),
           metrics.lineSpacing() * 20);
    showTitle();

    refresh_ = new QTimer(this);
    refresh_->setSingleShot(true);
    refresh_->setInterval(RefreshMs);
    connect(refresh_, &QTimer::timeout, this, &ConsoleWindow::showText);
    output_ = new QSocketNotifier(run_.terminal(), QSocketNotifier::Read, this);
    connect(output_, &QSocketNotifier::activated, this, &ConsoleWindow::readOutput);
    if (stopRequests >= 0) {
        stopRequests_ = new QSocketNotifier(stopRequests, QSocketNotifier::Read, this);
        connect(stopRequests_, &QSocketNotifier::activated, this, &ConsoleWindow::endOnRequest);
    }
    if (run_.exitFd() >= 0) {
        exit_ = new QSocketNotifier(run_.exitFd(), QSocketNotifier::Read, this);
        connect(exit_, &QSocketNotifier::activated, this, &ConsoleWindow::reapEncoder);
    } else {
        exitPoll_ = new QTimer(this);
        connect(exitPoll_, &QTimer::timeout, this, &ConsoleWindow::reapEncoder);
        exitPoll_->start(EncoderRun::ExitPoll);
    }
}

void ConsoleWindow::showQuietly() {
    // Both this and the minimized state must be set before show, or the window could take the
    // focus from what the user is doing.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowState(Qt::WindowMinimized);
    show();
}

bool ConsoleWindow::readOutput() {
    char buffer[ReadSize];
    // A few reads at a time, so that an encoder that writes without a pause cannot keep the window from answering:
    // the notifier comes back for the rest.
    int reads = 0;
    while (reads < ReadsPerTurn) {
        const ssize_t got = ::read(run_.terminal(), buffer, sizeof buffer);
        if (got > 0) {
            text_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
            ++reads;
            continue;
        }
        // EIO: every program on the terminal's far end has closed it.
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            output_->setEnabled(false);
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    if (!refresh_->isActive()) {
        refresh_->start();
    }
    return reads == ReadsPerTurn;
}

// The console is ending (a logout, a lost desktop): the encoder is stopped without asking, and the window closes
// once it has ended.
void ConsoleWindow::endOnRequest() {
    char requests[16];
    while (::read(static_cast<int>(stopRequests_->socket()), requests, sizeof requests) > 0) {
    }
    endRequested_ = true;
    emit endRequested();
    // The question of a close is not waited for: it is answered already.
    if (QWidget* question = QApplication::activeModalWidget()) {
        question->close();
    }
    if (state_ == State::Running) {
        stopEncoder();
    } else if (state_ != State::Stopping) {
        close();
    }
}

void ConsoleWindow::showText() {
    // encoderHasEnded calls this directly, so a refresh still due is taken off.
    refresh_->stop();
    const TerminalText::Changes changes = text_.takeChanges();
    std::size_t first = changes.firstChanged;
    const std::size_t count = text_.lineCount();
    // The view holds a block for each line the text held at the last call: the lines that scrolled out go first.
    QTextDocument* document = view_->document();
    // Nothing that the view shows is left in the text, so all of it is replaced. Otherwise just
    // the dropped blocks are cut from the top, which makes block numbers match line numbers again.
    if (changes.dropped >= static_cast<std::size_t>(document->blockCount())) {
        first = 0;
    } else if (changes.dropped > 0) {
        QTextCursor top(document);
        top.setPosition(document->findBlockByNumber(static_cast<int>(changes.dropped)).position(),
                        QTextCursor::KeepAnchor);
        top.removeSelectedText();
    }
    if (first >= count) {
        return;
    }
    QStringList lines;
    for (std::size_t i = first; i < count; ++i) {
        lines << Text(text_.line(i));
        // The last changed line with a figure wins. When none has one, the earlier percentage
        // stays in the title.
        if (const std::optional<int> percent = LastPercent(text_.line(i))) {
            percent_ = percent;
        }
    }
    QScrollBar* scroll = view_->verticalScrollBar();
    // Must be read before the insertion changes the range. A reader who has scrolled up is left
    // where they are.
    const bool atEnd = scroll->value() == scroll->maximum();
    // Everything from the end of the line before `first` is replaced, the line break included.
    QTextCursor cursor(document);
    if (first == 0 || static_cast<int>(first) > document->blockCount()) {
        cursor.select(QTextCursor::Document);
    } else {
        const QTextBlock before = document->findBlockByNumber(static_cast<int>(first) - 1);
        // A block's length includes its line break, so this is the end of its text. With "TWO" and
        // "three" in the view, "three" starts at 4 and has length 6: the cursor stands at 9, and a
        // new "four" goes in behind a line break that the empty string put first in the list
        // provides.
        cursor.setPosition(before.position() + before.length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        lines.prepend(QString());
    }
    cursor.insertText(lines.join(QLatin1Char('\n')));
    if (atEnd) {
        scroll->setValue(scroll->maximum());
    }
    showTitle();
}

void ConsoleWindow::showTitle() {
    const RunState state = state_ == State::Failed ? RunState::Failed : RunState::Running;
    setWindowTitle(Text(ConsoleTitle(state, percent_, run_.outputPath(), encoderName_)));
}

void ConsoleWindow::reapEncoder() {
    if (!run_.update()) {
        return;
    }
    if (exit_) {
        exit_->setEnabled(false);
    }
    if (exitPoll_) {
        exitPoll_->stop();
    }
    // Whatever the encoder wrote last is shown before its end is.
    while (output_->isEnabled() && readOutput()) {
    }
    encoderHasEnded(*run_.waitStatus());
}

void ConsoleWindow::encoderHasEnded(int waitStatus) {
    if (state_ == State::Stopping) {
        state_ = State::Stopped;
    } else if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) {
        state_ = State::Succeeded;
        const QFileInfo output(Text(run_.outputPath()));
        const NoticeText ready = ReadyText(output.fileName().toStdString(), output.absolutePath().toStdString(),
                                           std::chrono::milliseconds(clock_.elapsed()), writtenFormatNotes());
        notice_.ready(Text(ready.summary), Text(ready.body), output.absoluteFilePath());
    } else {
        state_ = State::Failed;
        const NoticeText failed = FailedText(FileNameOf(run_.outputPath()), LastLine(text_), waitStatus);
        text_.finish(EndLine(waitStatus));
        showText();
        showTitle();
        QApplication::alert(this);
        notice_.failed(Text(failed.summary), Text(failed.body), [this] { bringForward(); });
    }
    emit encoderEnded();
    if (state_ != State::Failed || endRequested_) {
        close();
    }
}

std::vector<std::string> ConsoleWindow::writtenFormatNotes() const {
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < text_.lineCount(); ++i) {
        if (std::optional<std::string> note = WrittenFormatNote(text_.line(i))) {
            notes.push_back(std::move(*note));
        }
    }
    return notes;
}

void ConsoleWindow::bringForward() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void ConsoleWindow::stopEncoder() {
    state_ = State::Stopping;
    run_.stop();
    awaitKill();
}

// The run makes its kill when it is asked once the grace period has passed; the encoder's end then comes as any
// end does.
void ConsoleWindow::awaitKill() {
    if (const std::optional<std::chrono::milliseconds> left = run_.untilKill()) {
        QTimer::singleShot(*left, Qt::PreciseTimer, this, [this] {
            reapEncoder();
            awaitKill();
        });
    }
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
    if (state_ != State::Running) {
        event->setAccepted(state_ != State::Stopping);
        if (event->isAccepted()) {
            emit closed();
        }
        return;
    }
    event->ignore();
    const QString name = QFileInfo(Text(run_.outputPath())).fileName();
    const auto answer = QMessageBox::question(this, QStringLiteral("Vantrel"), tr("Stop encoding %1?").arg(name),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The encoder may have ended while the question was open; its end has decided then.
    if (answer == QMessageBox::Yes && state_ == State::Running) {
        stopEncoder();
    }
}

} // namespace vantrel::console
