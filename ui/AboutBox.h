#pragma once

#include <QPointer>
#include <QWidget>

namespace vantrel {

// The About box: a fixed tool window, created by each opening at its first place and destroyed by Ok or its close
// button; there is never more than one.
class AboutBox : public QWidget {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    // Creates the box in `box` when there is none, then shows it in front where it stands, restored when minimized.
    static AboutBox* open(QPointer<AboutBox>& box);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace vantrel
