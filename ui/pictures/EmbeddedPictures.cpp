#include "EmbeddedPictures.h"

#include <QImage>

#include <algorithm>

namespace vantrel {

namespace {

const EmbeddedPicture* FindPicture(std::span<const EmbeddedPicture> pictures, const QString& name) {
    const auto found = std::find_if(pictures.begin(), pictures.end(), [&name](const EmbeddedPicture& picture) {
        return QLatin1StringView(picture.name.data(), qsizetype(picture.name.size())) == name;
    });
    return found == pictures.end() ? nullptr : &*found;
}

} // namespace

QPixmap EmbeddedPixmap(std::span<const EmbeddedPicture> pictures, const QString& name, qreal devicePixelRatio) {
    const EmbeddedPicture* hiDpi =
        devicePixelRatio > 1.0 ? FindPicture(pictures, name + QStringLiteral("@2x")) : nullptr;
    const EmbeddedPicture* picture = hiDpi ? hiDpi : FindPicture(pictures, name);
    if (!picture) {
        return {};
    }
    // Over the embedded pixels themselves: the pixmap shares them as long as nothing paints on it. The ratio is set
    // on the image, since setting it on the pixmap afterwards would copy them.
    QImage image(reinterpret_cast<const uchar*>(picture->pixels), picture->width, picture->height,
                 qsizetype{picture->width} * 4, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(hiDpi ? 2.0 : 1.0);
    return QPixmap::fromImage(std::move(image));
}

} // namespace vantrel
