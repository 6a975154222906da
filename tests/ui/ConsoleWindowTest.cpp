/*
 * Runs ConsoleWindow over real encoder processes and checks its title, text, state, notices and
 * the files left behind. start passes settings to a fake encoder through the environment; with
 * FAKE_HOLD set it stops at 42% until the test writes to the hold path, which gives a fixed point
 * for closing the window, killing the process or sending a stop request. RecordedNotice catches
 * the notices, and a pipe carries the stop requests. The last test uses a bundled encoder instead
 * and holds it up by its input.
 */
#include <platform/EncoderRun.h>
#include <ui/ConsoleWindow.h>
#include <ui/ReadyNotice.h>

#include <TempDir.h>
#include <WaveFiles.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QtTest>
#include <QtTestMain.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vantrel::console {

namespace {

// FAKE_... variables for the fake encoder.
using Settings = std::vector<std::pair<const char*, std::string>>;

// Records notices instead of showing them. Ready and failure notices go into the same two lists,
// so comparing summaries with a single entry also proves that no second notice came.
struct RecordedNotice : ReadyNotice {
    QStringList summaries;
    QStringList bodies;
    QString output;                     // of the ready notice
    // Empty until failed has been called, so a test may call it only after it has seen the
    // failure.
    std::function<void()> bringForward; // of the failure notice
    bool withdrawn = false;

    void ready(const QString& summary, const QString& body, const QString& mp3) override {
        summaries << summary;
        bodies << body;
        output = mp3;
    }
    void failed(const QString& summary, const QString& body, std::function<void()> forward) override {
        summaries << summary;
        bodies << body;
        bringForward = std::move(forward);
    }
    void withdraw() override { withdrawn = true; }
    bool waiting() const override { return false; }
};

// Tries to open the file for reading, so one that exists but cannot be read counts as missing.
bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

// A file that is missing gives an empty string, the same as an empty file.
QString Contents(const std::string& path) {
    std::ifstream in(path);
    return QString::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Does this with the next question box, once it is up.
void OnQuestion(const std::function<void(QMessageBox*)>& action) {
    // Call this before the step that raises the box: the timer fires inside the box's own event
    // loop while the caller is still blocked. With no visible box it arms itself again every 10 ms
    // until one appears, then acts once. The action is captured by copy because it is used after
    // this function has returned.
    QTimer::singleShot(10, [=] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                action(box);
                return;
            }
        }
        OnQuestion(action);
    });
}

// Answers the next question box with this button.
void AnswerQuestion(QMessageBox::StandardButton answer, QString* seenText) {
    // The text is stored before the click, since the click ends the box. The string behind
    // seenText must live until the question has been answered.
    OnQuestion([=](QMessageBox* box) {
        *seenText = box->text();
        box->button(answer)->click();
    });
}

// The bundled encoders' hidden temporary files for SONG.mp3 in the folder.
int TemporaryOutputs(const test::TempDir& dir) {
    // The leading dot tells the names apart: .SONG.mp3 with any ending counts, the finished
    // SONG.mp3 does not.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        count += entry.path().filename().string().starts_with(".SONG.mp3") ? 1 : 0;
    return count;
}

} // namespace

// The window over a real encoder process (a script) on a real pseudo-terminal.
class ConsoleWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir_;
    RecordedNotice notice_;
    // Declared before window_, which is built over it, so that the window is destroyed first.
    std::unique_ptr<EncoderRun> run_;
    std::unique_ptr<ConsoleWindow> window_;
    // The window gets the read end, [0], and the tests write to [1].
    int requests_[2] = {-1, -1}; // the console's stop requests, as a pipe

    // The fake encoder waits at 42% when FAKE_HOLD names this path, and goes on once a line is
    // written to it.
    std::string hold() const { return dir_->path("hold"); }
    std::string signalsFile() const { return dir_->path("signals"); }
    std::string output() const { return dir_->path("SONG.mp3"); }

    // Starts the fake encoder with these settings (FAKE_... variables) and a window over it.
    void start(const Settings& settings, std::chrono::milliseconds grace = std::chrono::seconds(3)) {
        // The child process takes the variables over from this process when it is started. They
        // are removed again right after that, so they do not reach the encoder of a later test.
        for (const auto& [name, value] : settings)
            ::setenv(name, value.c_str(), 1);
        // The output path is given twice: to the encoder as an argument, and to EncoderRun as the
        // file this run produces.
        run_ = std::make_unique<EncoderRun>(std::vector<std::string>{VANTREL_CONSOLE_FAKE_ENCODER, "in.wav", output()},
                                            output(), grace);
        for (const auto& setting : settings)
            ::unsetenv(setting.first);
        QVERIFY2(run_->error() == 0, std::strerror(run_->error()));
        window_ = std::make_unique<ConsoleWindow>(*run_, "L3ENC", requests_[0], notice_);
        window_->show();
    }

    // The result keeps the view's order: of three lines, a count of 2 gives the second and the
    // third.
    QStringList lastLines(int count) const {
        const QStringList lines = window_->view()->toPlainText().split(QLatin1Char('\n'));
        return lines.mid(lines.size() - count);
    }

    // lastLine(1) takes the last two lines and returns the first of them, the one above the last.
    // With no lines, value(0) gives an empty string.
    QString lastLine(int fromEnd = 0) const { return lastLines(fromEnd + 1).value(0); }

private slots:
    void init() {
        dir_ = std::make_unique<test::TempDir>();
        // Drops what an earlier test or data row recorded, including a callback that belongs to a
        // window already gone.
        notice_ = {};
        // Reading the empty pipe returns at once instead of blocking the window, and the encoder
        // does not inherit either end.
        QVERIFY(::pipe2(requests_, O_CLOEXEC | O_NONBLOCK) == 0);
    }

    void cleanup() {
        // Releases an encoder that may still be waiting at 42%, also when a test failed half-way.
        std::ofstream(hold()).put('\n');
        // The window goes before the run it shows, and the folder last, because the encoder may
        // use files in it until the run is gone.
        window_.reset();
        run_.reset();
        dir_.reset();
        ::close(requests_[0]);
        ::close(requests_[1]);
    }

    void titleFollowsTheProgressAndSuccessCloses() {
        start({{"FAKE_HOLD", hold()}});
        // Once the title shows 42%, the encoder has reached its hold and nothing moves until the
        // test acts.
        QTRY_COMPARE(window_->windowTitle(), QStringLiteral("42% SONG.mp3 - L3ENC"));
        QCOMPARE(lastLine(), QStringLiteral("fake: 42% "));
        QCOMPARE(window_->state(), ConsoleWindow::State::Running);

        std::ofstream(hold()).put('\n');

        QTRY_COMPARE(window_->state(), ConsoleWindow::State::Succeeded);
        // The test never calls close, so the window must have closed itself on success.
        QVERIFY(!window_->isVisible());
        QCOMPARE(notice_.summaries, QStringList{QStringLiteral("SONG.mp3 is ready")});
        const QString folder = QString::fromStdString(dir_->path());
        QVERIFY2(notice_.bodies.value(0).startsWith(QStringLiteral("In %1, ").arg(folder)),
                 qPrintable(notice_.bodies.value(0)));
        QCOMPARE(notice_.output, QString::fromStdString(output()));
    }

    void failureStaysWithTheStatus_data() {
        QTest::addColumn<bool>("killed"); // by a signal, or else ending with status 3
        QTest::addColumn<QString>("line");
        QTest::newRow("exit status") << false << QStringLiteral("The encoder ended with status 3.");
        QTest::newRow("signal") << true << QStringLiteral("The encoder was ended by signal 9 (Killed).");
    }

    void failureStaysWithTheStatus() {
        QFETCH(bool, killed);
        QFETCH(QString, line);
        // The status is set for both rows but matters only in the first; the killed encoder never
        // gets as far as ending with it.
        start({{"FAKE_STATUS", "3"}, {"FAKE_HOLD", hold()}});
        QTRY_COMPARE(window_->windowTitle(), QStringLiteral("42% SONG.mp3 - L3ENC"));

        if (killed)
            ::kill(run_->pid(), SIGKILL);
        else
            std::ofstream(hold()).put('\n');

        QTRY_COMPARE(window_->state(), ConsoleWindow::State::Failed);
        QCOMPARE(window_->windowTitle(), QStringLiteral("Failed: SONG.mp3 - L3ENC"));
        QCOMPARE(lastLine(), line);
        // The status line is last and the encoder's own line stands above it. A killed encoder is
        // still at 42%, while a released one writes 100% before it ends with 3.
        QCOMPARE(lastLine(1), killed ? QStringLiteral("fake: 42% ") : QStringLiteral("fake: 100% "));
        QVERIFY(window_->isVisible());
        // The failure notice gives the encoder's last line and its end, and its click shows the window.
        QCOMPARE(notice_.summaries, QStringList{QStringLiteral("Encoding SONG.mp3 failed")});
        // The view keeps the space after the percent sign, but the notice's text comes without it.
        QCOMPARE(notice_.bodies.value(0),
                 (killed ? QStringLiteral("fake: 42%") : QStringLiteral("fake: 100%")) + QLatin1Char('\n') + line);
        // Minimized first, so that the notice's callback has something to undo.
        window_->showMinimized();
        QTRY_VERIFY(window_->isMinimized());
        notice_.bringForward();
        QTRY_VERIFY(!window_->isMinimized());
        window_->close();
        QVERIFY(!window_->isVisible());
    }

    void closingWhileItRunsAsks_data() {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("stubborn");      // the encoder ignores SIGTERM
        QTest::addColumn<bool>("outputExisted"); // before the run
        QTest::newRow("yes stops the encoder") << QMessageBox::Yes << false << false;
        QTest::newRow("yes kills one that ignores SIGTERM") << QMessageBox::Yes << true << false;
        QTest::newRow("yes keeps an output that was there") << QMessageBox::Yes << true << true;
        QTest::newRow("no keeps it running") << QMessageBox::No << false << false;
    }

    void closingWhileItRunsAsks() {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, stubborn);
        QFETCH(bool, outputExisted);
        // FAKE_CREATE puts a file at the output path, so there is something to remove; the encoder
        // notes the signals it receives in the FAKE_SIGNALS file.
        Settings settings{{"FAKE_HOLD", hold()}, {"FAKE_SIGNALS", signalsFile()}, {"FAKE_CREATE", "1"}};
        if (stubborn)
            settings.emplace_back("FAKE_STUBBORN", "1");
        if (outputExisted)
            std::ofstream(output()) << "earlier";
        // A grace of 300 ms instead of the default 3 seconds, so that the rows with a stubborn
        // encoder reach SIGKILL soon.
        start(settings, std::chrono::milliseconds(300));
        QTRY_COMPARE(window_->windowTitle(), QStringLiteral("42% SONG.mp3 - L3ENC"));
        QString asked;
        // Set up before close, which asks the question and returns only after it has been
        // answered.
        AnswerQuestion(answer, &asked);

        window_->close();

        QCOMPARE(asked, QStringLiteral("Stop encoding SONG.mp3?"));
        // After No nothing may have changed: the encoder has received no signal, and its
        // unfinished output is still there.
        if (answer == QMessageBox::No) {
            QVERIFY(window_->isVisible());
            QCOMPARE(window_->state(), ConsoleWindow::State::Running);
            QVERIFY(!Exists(signalsFile()));
            QVERIFY(Exists(output()));
            return;
        }
        QTRY_COMPARE(window_->state(), ConsoleWindow::State::Stopped);
        QVERIFY(!window_->isVisible());
        QVERIFY(notice_.summaries.isEmpty());
        // TERM comes first in each row answered with Yes, also where the encoder ignores it and
        // SIGKILL has to follow.
        QVERIFY(Contents(signalsFile()).startsWith(QStringLiteral("TERM")));
        const int status = *window_->waitStatus();
        QVERIFY(WIFSIGNALED(status) || WIFEXITED(status));
        if (stubborn)
            QCOMPARE(WTERMSIG(status), SIGKILL);
        // A file made by the stopped run is removed, but one that was there before the run stays.
        QCOMPARE(Exists(output()), outputExisted);
    }

    // A logout or a lost desktop ends the console: no question, the encoder is stopped and the window closes,
    // also when the encoder had failed already and the window stayed.
    void stopRequestEndsWithoutAsking_data() {
        QTest::addColumn<ConsoleWindow::State>("before"); // the window's state when the request comes
        QTest::addColumn<ConsoleWindow::State>("after");
        QTest::newRow("while it runs") << ConsoleWindow::State::Running << ConsoleWindow::State::Stopped;
        // Here the request arrives while the question box is open.
        QTest::newRow("while it asks") << ConsoleWindow::State::Stopping << ConsoleWindow::State::Stopped;
        QTest::newRow("after a failure") << ConsoleWindow::State::Failed << ConsoleWindow::State::Failed;
    }

    void stopRequestEndsWithoutAsking() {
        QFETCH(ConsoleWindow::State, before);
        QFETCH(ConsoleWindow::State, after);
        // Status 3 plays a part only in the row that releases the encoder; in the others it is
        // stopped while it holds at 42%.
        start({{"FAKE_HOLD", hold()}, {"FAKE_CREATE", "1"}, {"FAKE_STATUS", "3"}}, std::chrono::milliseconds(300));
        QTRY_COMPARE(window_->windowTitle(), QStringLiteral("42% SONG.mp3 - L3ENC"));
        if (before == ConsoleWindow::State::Failed) {
            std::ofstream(hold()).put('\n');
            QTRY_COMPARE(window_->state(), ConsoleWindow::State::Failed);
        }
        const auto request = [this] {
            const char signal = SIGTERM;
            QCOMPARE(::write(requests_[1], &signal, 1), 1);
        };

        if (before == ConsoleWindow::State::Stopping) {
            // The action sends the request and presses no button, so only the request can end the
            // question. Without that, close would not return.
            OnQuestion([&](QMessageBox*) { request(); });
            window_->close();
        } else {
            request();
        }

        QTRY_VERIFY(!window_->isVisible());
        QCOMPARE(window_->state(), after);
        // Stopping removes the output; after a failure the file the encoder created is left in
        // place.
        QCOMPARE(Exists(output()), before == ConsoleWindow::State::Failed);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // What the encoder writes last, however odd, stands in the view line for line, and the status line after it.
    void viewKeepsEveryLine_data() {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<QStringList>("lines"); // the view's last ones
        const QString status = QStringLiteral("The encoder ended with status 3.");
        // Ten million characters without a line break are cut to the first 4096, and the mark
        // after them shows the cut.
        QTest::newRow("10 MB line") << Settings{{"FAKE_BURST", "10000000"}}
                                    << QStringList{QString(4096, QLatin1Char('x')) + QStringLiteral("\u2026 [cut]"),
                                                   status};
        // The three octal bytes are U+2029 in UTF-8, which a text view would take as a paragraph
        // break, so a replacement character stands for it. The lone carriage return goes back to
        // the start of the line, and next 2 overwrites next 1.
        QTest::newRow("U+2029 inside a line")
            << Settings{{"FAKE_TAIL", "ERROR: \\0342\\0200\\0251important message\\r\\nnext 1\\rnext 2\\r\\n"}}
            << QStringList{QStringLiteral("ERROR: \ufffdimportant message"), QStringLiteral("next 2"), status};
        // The sequence that sets a title is never closed, so title must not show as text, nor may
        // it swallow the status line that follows.
        QTest::newRow("unterminated OSC at the end")
            << Settings{{"FAKE_TAIL", "done\\033]0;title"}} << QStringList{QStringLiteral("done"), status};
    }

    void viewKeepsEveryLine() {
        QFETCH(Settings, settings);
        QFETCH(QStringList, lines);
        // A failing status keeps the window and its text; on success the window would close.
        settings.emplace_back("FAKE_STATUS", "3");
        QElapsedTimer clock;
        clock.start();
        start(settings);

        // The long timeout is for the row with the 10 MB line.
        QTRY_COMPARE_WITH_TIMEOUT(window_->state(), ConsoleWindow::State::Failed, 60000);
        qInfo("ended after %lld ms", clock.elapsed());
        QCOMPARE(lastLines(static_cast<int>(lines.size())), lines);
    }

    // The real bundled encoder, kept in the middle of its run by an input FIFO fed only in part: stopping it from
    // the window leaves neither its output nor its hidden temporary file.
    void stoppingABundledEncoderLeavesNothingBehind() {
        const std::string input = dir_->path("in.wav");
        QVERIFY(::mkfifo(input.c_str(), 0600) == 0);
        run_ = std::make_unique<EncoderRun>(
            std::vector<std::string>{VANTREL_L3ENC, input, output(), "-br", "128000", "-sr", "44100"}, output());
        QVERIFY2(run_->error() == 0, std::strerror(run_->error()));
        // With -1 there is no pipe for stop requests in this test.
        window_ = std::make_unique<ConsoleWindow>(*run_, "L3ENC", -1, notice_);
        window_->show();
        // Opening a FIFO for writing blocks until a reader has it open, so the encoder has to be
        // started first.
        const int feed = ::open(input.c_str(), O_WRONLY);
        QVERIFY(feed >= 0);
        // Header and 60000 bytes fit into a Linux pipe's default 65536 bytes, so one write takes
        // them all. The write end then stays open: the encoder sees no end of input and waits for
        // more.
        const std::string wave = test::PcmWave(2, 44100, 16, 10 * 44100, std::string(60000, '\0'));
        QCOMPARE(::write(feed, wave.data(), wave.size()), static_cast<ssize_t>(wave.size()));
        // The hidden file shows that the encoder is in the middle of its work, so the later count
        // of 0 means that it was removed.
        QTRY_VERIFY(TemporaryOutputs(*dir_) == 1);
        QString asked;
        AnswerQuestion(QMessageBox::Yes, &asked);

        window_->close();

        QTRY_COMPARE(window_->state(), ConsoleWindow::State::Stopped);
        ::close(feed);
        QCOMPARE(TemporaryOutputs(*dir_), 0);
        QVERIFY(!Exists(output()));
    }
};

} // namespace vantrel::console

VANTREL_QTEST_MAIN(vantrel::console::ConsoleWindowTest)
#include "ConsoleWindowTest.moc"
