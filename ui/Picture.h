#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace vantrel {

// A windowless picture control: shows one picture at its natural size, never takes the focus, and reports Click
// (clicked()) when a left press and its release both happen over it. Assistive tools see a picture that acts on a
// click as a button with its accessible name, and every other one as a graphic.
class Picture : public QAbstractButton {
    Q_OBJECT
public:
    explicit Picture(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }
    // Whether a click on it does anything: something takes its clicked().
    bool acts() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

// The skin's pictures, embedded in the program, e.g. LoadPicture("logo"); the 2x version on HiDPI screens, with a
// device pixel ratio of 2. A null pixmap for a name the skin has no picture of.
QPixmap LoadPicture(const QString& name, qreal devicePixelRatio = 1.0);

} // namespace vantrel
