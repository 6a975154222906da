#pragma once

#include "TerminalText.h"

#include <platform/EncoderRun.h>

#include <QElapsedTimer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QPlainTextEdit;
class QSocketNotifier;
class QTimer;

namespace vantrel::console {

class ReadyNotice;

// The window of one encoder run, as a console window on the desktop: what the encoder writes in a read-only
// monospace view, and how far it is in the title, so that the task bar shows it while the window is minimized.
// When the encoder ends well the window tells the desktop and closes itself; when it fails the window stays with
// "Failed:" in its title and the status in its view, and asks for attention without taking the focus. Closing it
// while the encoder runs asks first, and stops the run, as a stop request (platform/StopRequests.h, readable on
// `stopRequests`) does without asking. The window is a view over the run, which outlives it: the run stops, kills
// and reaps the encoder.
class ConsoleWindow : public QWidget {
    Q_OBJECT
public:
    enum class State { Running, Stopping, Stopped, Succeeded, Failed };

    ConsoleWindow(EncoderRun& run, std::string encoderName, int stopRequests, ReadyNotice& notice,
                  QWidget* parent = nullptr);

    // Shows the window minimized and without the focus, which stays where the user has it.
    void showQuietly();

    State state() const { return state_; }
    // The encoder's wait status once it has ended.
    std::optional<int> waitStatus() const { return run_.waitStatus(); }
    QPlainTextEdit* view() const { return view_; }

signals:
    void encoderEnded();
    // The window has closed for good.
    void closed();
    // The console was asked to end: whatever waits for the user must not keep it.
    void endRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Whether it stopped before the terminal had nothing more to read.
    bool readOutput();
    void endOnRequest();
    void reapEncoder();
    void encoderHasEnded(int waitStatus);
    void showText();
    void showTitle();
    void stopEncoder();
    void awaitKill();
    // What the encoder said of a format it wrote in place of the one asked for, for the success notice.
    std::vector<std::string> writtenFormatNotes() const;
    // Shows the failed window in front, for the failure notice's click.
    void bringForward();

    EncoderRun& run_;
    const std::string encoderName_;
    ReadyNotice& notice_;
    TerminalText text_;
    std::optional<int> percent_;
    State state_ = State::Running;
    QElapsedTimer clock_;
    QPlainTextEdit* view_ = nullptr;
    QSocketNotifier* output_ = nullptr;
    QSocketNotifier* stopRequests_ = nullptr;
    QTimer* refresh_ = nullptr; // the view follows the text at most this often, however small the encoder's writes
    bool endRequested_ = false;
    QSocketNotifier* exit_ = nullptr; // on the run's pidfd where the kernel has them
    QTimer* exitPoll_ = nullptr;      // elsewhere
};

} // namespace vantrel::console
