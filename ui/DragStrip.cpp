#include "DragStrip.h"

#include "Twips.h"

#include <QMouseEvent>

namespace vantrel {

DragStrip::DragStrip(QWidget* parent)
    : Picture(parent) {}

void DragStrip::mouseMoveEvent(QMouseEvent* event) {
    // The place is taken from the strip's position now, not from the one the event was made against: on X a move
    // carries coordinates fixed when the server queued it, and moves queued before the window followed the previous
    // one would each add the whole distance again and throw the window far past the pointer.
    const QPoint place = mapFromGlobal(event->globalPosition()).toPoint();
    emit moved(ButtonState(event->buttons()), ToTwips(place.x()), ToTwips(place.y()));
}

int ButtonState(Qt::MouseButtons buttons) {
    return (buttons.testFlag(Qt::LeftButton) ? 1 : 0) | (buttons.testFlag(Qt::RightButton) ? 2 : 0) |
           (buttons.testFlag(Qt::MiddleButton) ? 4 : 0);
}

} // namespace vantrel
