#pragma once

#include "Picture.h"

namespace vantrel {

// A picture that looks pushed while any mouse button holds it down. Both looks are copied from storage pictures, so
// the button shows exactly what they hold. Qt's implicit grab keeps the release with the pressed button wherever the
// pointer has gone, so the released look always comes back; clicked() still needs a left press and release over it.
class PictureButton : public Picture {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);

    void setLooks(const Picture& released, const Picture& pressed);
    void showReleasedLook();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const Picture* released_ = nullptr;
    const Picture* pressed_ = nullptr;
};

} // namespace vantrel
