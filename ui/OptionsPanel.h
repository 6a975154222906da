#pragma once

#include <QWidget>

class QListWidget;

namespace vantrel {

struct EncodingState;

// The Options panel: a frameless window of its own with no task-bar button, created hidden at start-up and never
// destroyed before the program ends. Its two lists are the bitrate and samplerate selections themselves.
class OptionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit OptionsPanel(QWidget* parent = nullptr);

    QListWidget* bitrateList() const;    // List1
    QListWidget* samplerateList() const; // List2

    // Start-up: the entries of both tables in order, then the state's selections.
    void fill(const EncodingState& state);
    // The selected indexes into the state, as the runners read them when they build a command line.
    void readSelections(EncodingState& state) const;

    // Top = main window's Top + 3720 twips, then Left = its Left + 6000 twips; shown in front and active.
    void openBeside(const QWidget& mainWindow);
    // Hides it with everything in it kept; nothing when already hidden.
    void hidePanel();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QListWidget* bitrates_ = nullptr;
    QListWidget* samplerates_ = nullptr;
};

} // namespace vantrel
