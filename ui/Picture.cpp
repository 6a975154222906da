#include "Picture.h"

#include <QFile>
#include <QPainter>

namespace vantrel {

Picture::Picture(QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void Picture::setPicture(const QPixmap& picture) {
    m_picture = picture;
    update();
}

QSize Picture::sizeHint() const { return m_picture.deviceIndependentSize().toSize(); }

void Picture::paintEvent(QPaintEvent*) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), m_picture);
}

QPixmap loadPicture(const QString& name, qreal devicePixelRatio) {
    const QString base = QStringLiteral(":/pictures/") + name;
    if (devicePixelRatio > 1.0 && QFile::exists(base + QStringLiteral("@2x.png"))) {
        QPixmap hiDpi(base + QStringLiteral("@2x.png"));
        hiDpi.setDevicePixelRatio(2.0);
        return hiDpi;
    }
    return QPixmap(base + QStringLiteral(".png"));
}

} // namespace vantrel
