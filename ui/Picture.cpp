#include "Picture.h"

#include "pictures/EmbeddedPictures.h"

#include <QAccessibleWidget>
#include <QMetaMethod>
#include <QPainter>

namespace vantrel {

namespace {

// To an assistive tool a picture is a button only when a click on it does something; the strips, bars and hidden
// looks are graphics, as they are to the eye. Its name comes from its accessible name.
class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(Picture* picture)
        : QAccessibleWidget(picture, QAccessible::Graphic) {}

    QAccessible::Role role() const override { return picture()->acts() ? QAccessible::Button : QAccessible::Graphic; }
    QStringList actionNames() const override { return picture()->acts() ? QStringList{pressAction()} : QStringList(); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && picture()->acts()) {
            picture()->click();
        }
    }

private:
    Picture* picture() const { return static_cast<Picture*>(widget()); }
};

QAccessibleInterface* AccessiblePicture(const QString&, QObject* object) {
    auto* picture = qobject_cast<Picture*>(object);
    return picture ? new PictureAccessible(picture) : nullptr;
}

} // namespace

Picture::Picture(QWidget* parent)
    : QAbstractButton(parent) {
    [[maybe_unused]] static const bool factoryInstalled = (QAccessible::installFactory(AccessiblePicture), true);
    setFocusPolicy(Qt::NoFocus);
}

bool Picture::acts() const {
    return isSignalConnected(QMetaMethod::fromSignal(&QAbstractButton::clicked));
}

void Picture::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

QSize Picture::sizeHint() const {
    return picture_.deviceIndependentSize().toSize();
}

void Picture::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), picture_);
}

QPixmap LoadPicture(const QString& name, qreal devicePixelRatio) {
    return EmbeddedPixmap(SkinPictures(), name, devicePixelRatio);
}

} // namespace vantrel
