#pragma once

#include "Picture.h"

namespace vantrel {

// The picture strip that drags its window. Every pointer move over it, or while it holds the pointer after a press,
// is reported with the button state bits (1 left, 2 right, 4 middle) and the pointer's place relative to the strip's
// top-left corner in twips.
class DragStrip : public Picture {
    Q_OBJECT
public:
    explicit DragStrip(QWidget* parent = nullptr);

signals:
    void moved(int buttonState, int x, int y);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

// Qt's buttons as state bits; buttons beyond the three are not part of the state.
int ButtonState(Qt::MouseButtons buttons);

} // namespace vantrel
