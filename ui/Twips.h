#pragma once

namespace vantrel {

// Every place and size in the windows' tables is in twips; pictures are shown unscaled at 15 twips per pixel.
inline constexpr int TwipsPerPixel = 15;

constexpr int ToPixels(int twips) {
    return twips / TwipsPerPixel;
}
constexpr int ToTwips(int pixels) {
    return pixels * TwipsPerPixel;
}

} // namespace vantrel
