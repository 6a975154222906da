#pragma once

#include <QPixmap>
#include <QString>

#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel {

// A picture kept in the program as the very pixels Qt paints from, so that showing it decodes nothing.
struct EmbeddedPicture {
    std::string_view name; // its PNG's name without ".png": "logo", "logo@2x"
    int width;
    int height;
    const std::uint32_t* pixels; // premultiplied ARGB32, row after row, width pixels each
};

// The PNGs of ui/pictures/, converted when the program is built (pictures.cmake): the main window's skin, and the
// program's icon, which the console window shows too.
std::span<const EmbeddedPicture> SkinPictures();
std::span<const EmbeddedPicture> IconPictures();

// The named picture of `pictures`, its 2x version when the ratio asks for more than 1x and there is one, with a
// device pixel ratio of 2; null when there is no such picture. The pixmap paints from the embedded pixels.
QPixmap EmbeddedPixmap(std::span<const EmbeddedPicture> pictures, const QString& name, qreal devicePixelRatio);

} // namespace vantrel
