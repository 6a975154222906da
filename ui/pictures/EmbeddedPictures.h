#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel {

// A skin picture kept in the program as the very pixels Qt paints from, so that showing it decodes nothing.
struct EmbeddedPicture {
    std::string_view name; // its PNG's name without ".png": "logo", "logo@2x"
    int width;
    int height;
    const std::uint32_t* pixels; // premultiplied ARGB32, row after row, width pixels each
};

// The PNGs of ui/pictures/, converted when the program is built (pictures.cmake).
std::span<const EmbeddedPicture> EmbeddedPictures();

} // namespace vantrel
