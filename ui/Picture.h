#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace vantrel {

// A windowless picture control: shows one picture at its natural size, never takes the focus, and reports Click
// (clicked()) when a left press and its release both happen over it.
class Picture : public QAbstractButton {
    Q_OBJECT
public:
    explicit Picture(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

// The skin's pictures from the embedded resources, e.g. loadPicture("logo"); the 2x version on HiDPI screens.
QPixmap loadPicture(const QString& name, qreal devicePixelRatio = 1.0);

} // namespace vantrel
