#include "ConsoleWindow.h"

#include "ConsoleTitle.h"
#include "ReadyNotice.h"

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
#include <csignal>
#include <cstring>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::console {

namespace {

constexpr std::size_t KeptLines = 5000;
constexpr int ExitPollMs = 100;
constexpr std::size_t ReadSize = 65536;

QString Text(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString Duration(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(static_cast<double>(milliseconds) / 1000.0, 0, 'f', 1);
    return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
}

std::string EndLine(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        return "The encoder was ended by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ").";
    }
    return "The encoder ended with status " + std::to_string(WEXITSTATUS(waitStatus)) + ".";
}

} // namespace

ConsoleWindow::ConsoleWindow(ConsoleJob job, ReadyNotice& notice, std::chrono::milliseconds stopGrace, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_job(std::move(job))
    , m_notice(notice)
    , m_stopGrace(stopGrace)
    , m_text(KeptLines) {
    setObjectName(QStringLiteral("Console"));
    m_clock.start();
    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(QStringLiteral("ConsoleView"));
    m_view->setReadOnly(true);
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setMaximumBlockCount(static_cast<int>(KeptLines));
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_view->setAccessibleName(QStringLiteral("Encoder output"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    const QFontMetrics metrics(m_view->font());
    // Room for a terminal's 80 columns beside the scroll bar.
    resize(metrics.horizontalAdvance(QLatin1Char('x')) * 80 + m_view->verticalScrollBar()->sizeHint().width() +
               2 * static_cast<int>(m_view->document()->documentMargin()) + 2 * m_view->frameWidth(),
           metrics.lineSpacing() * 20);
    showTitle();

    m_output = new QSocketNotifier(m_job.terminal, QSocketNotifier::Read, this);
    connect(m_output, &QSocketNotifier::activated, this, &ConsoleWindow::readOutput);
    m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_job.pid, 0));
    if (m_pidfd >= 0) {
        m_exit = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
        connect(m_exit, &QSocketNotifier::activated, this, &ConsoleWindow::reapEncoder);
    } else {
        m_exitPoll = new QTimer(this);
        connect(m_exitPoll, &QTimer::timeout, this, &ConsoleWindow::reapEncoder);
        m_exitPoll->start(ExitPollMs);
    }
}

ConsoleWindow::~ConsoleWindow() {
    // A window torn down with its encoder still running (the session ends) takes no orphan along: the encoder gets
    // the hang-up it would get from a closing terminal, and is reaped.
    if (!m_waitStatus) {
        ::killpg(m_job.pid, SIGHUP);
        QElapsedTimer waited;
        waited.start();
        while (::waitpid(m_job.pid, nullptr, WNOHANG) == 0) {
            if (waited.elapsed() > m_stopGrace.count())
                ::killpg(m_job.pid, SIGKILL);
            ::usleep(10000);
        }
    }
    ::close(m_job.terminal);
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

void ConsoleWindow::showQuietly() {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowState(Qt::WindowMinimized);
    show();
}

void ConsoleWindow::readOutput() {
    char buffer[ReadSize];
    for (;;) {
        const ssize_t got = ::read(m_job.terminal, buffer, sizeof buffer);
        if (got > 0) {
            m_text.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
            continue;
        }
        // EIO: every program on the terminal's far end has closed it.
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            m_output->setEnabled(false);
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    showText();
}

void ConsoleWindow::showText() {
    const std::size_t first = m_text.takeFirstChanged();
    const std::size_t count = m_text.lineCount();
    if (first >= count)
        return;
    QStringList lines;
    for (std::size_t i = first; i < count; ++i) {
        lines << Text(m_text.line(i));
        if (const std::optional<int> percent = LastPercent(m_text.line(i)))
            m_percent = percent;
    }
    QScrollBar* scroll = m_view->verticalScrollBar();
    const bool atEnd = scroll->value() == scroll->maximum();
    // The view holds a block for each line before `first`: everything from the end of the one before it is
    // replaced, the line break included.
    QTextDocument* document = m_view->document();
    QTextCursor cursor(document);
    if (first == 0 || static_cast<int>(first) > document->blockCount()) {
        cursor.select(QTextCursor::Document);
    } else {
        const QTextBlock before = document->findBlockByNumber(static_cast<int>(first) - 1);
        cursor.setPosition(before.position() + before.length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        lines.prepend(QString());
    }
    cursor.insertText(lines.join(QLatin1Char('\n')));
    if (atEnd)
        scroll->setValue(scroll->maximum());
    showTitle();
}

void ConsoleWindow::showTitle() {
    const RunState state = m_state == State::Failed ? RunState::Failed : RunState::Running;
    setWindowTitle(Text(ConsoleTitle(state, m_percent, m_job.outputPath, m_job.encoderName)));
}

void ConsoleWindow::reapEncoder() {
    int status = 0;
    const pid_t ended = ::waitpid(m_job.pid, &status, WNOHANG);
    if (ended != m_job.pid)
        return;
    if (m_exit)
        m_exit->setEnabled(false);
    if (m_exitPoll)
        m_exitPoll->stop();
    // Whatever the encoder wrote last is shown before its end is.
    if (m_output->isEnabled())
        readOutput();
    encoderHasEnded(status);
}

void ConsoleWindow::encoderHasEnded(int waitStatus) {
    m_waitStatus = waitStatus;
    if (m_state == State::Stopping) {
        m_state = State::Stopped;
    } else if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) {
        m_state = State::Succeeded;
        const QFileInfo output(Text(m_job.outputPath));
        m_notice.show(tr("%1 is ready").arg(output.fileName()),
                      tr("In %1, after %2").arg(output.absolutePath(), Duration(m_clock.elapsed())));
    } else {
        m_state = State::Failed;
        const bool lineStarted = m_text.lineCount() > 0 && !m_text.line(m_text.lineCount() - 1).empty();
        m_text.feed((lineStarted ? "\r\n" : "") + EndLine(waitStatus));
        showText();
        showTitle();
        QApplication::alert(this);
    }
    emit encoderEnded();
    if (m_state != State::Failed)
        close();
}

void ConsoleWindow::stopEncoder() {
    m_state = State::Stopping;
    ::killpg(m_job.pid, SIGTERM);
    QTimer::singleShot(m_stopGrace, this, [this] {
        if (!m_waitStatus)
            ::killpg(m_job.pid, SIGKILL);
    });
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
    if (m_state != State::Running) {
        event->setAccepted(m_state != State::Stopping);
        return;
    }
    event->ignore();
    const QString name = QFileInfo(Text(m_job.outputPath)).fileName();
    const auto answer = QMessageBox::question(this, QStringLiteral("Vantrel"), tr("Stop encoding %1?").arg(name),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The encoder may have ended while the question was open; its end has decided then.
    if (answer == QMessageBox::Yes && m_state == State::Running)
        stopEncoder();
}

} // namespace vantrel::console
