#include "PictureButton.h"

#include <QMouseEvent>

namespace vantrel {

PictureButton::PictureButton(QWidget* parent)
    : Picture(parent) {}

void PictureButton::setLooks(const Picture& released, const Picture& pressed) {
    released_ = &released;
    pressed_ = &pressed;
}

void PictureButton::showReleasedLook() {
    setPicture(released_->picture());
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    setPicture(pressed_->picture());
    if (event->button() == Qt::LeftButton) {
        Picture::mousePressEvent(event);
    } else {
        event->accept();
    }
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    showReleasedLook();
    // The click's action may open a modal dialog or end the program; the user sees the released look first.
    repaint();
    if (event->button() == Qt::LeftButton) {
        Picture::mouseReleaseEvent(event);
    } else {
        event->accept();
    }
}

} // namespace vantrel
