#pragma once

#include <QPoint>
#include <QRect>

namespace vantrel {

// Every place and size in the windows' tables is in twips; pictures are shown unscaled at 15 twips per pixel.
inline constexpr int TwipsPerPixel = 15;

constexpr int toPixels(int twips) { return twips / TwipsPerPixel; }
constexpr int toTwips(int pixels) { return pixels * TwipsPerPixel; }

// One row of a window's control table: name, Left, Top, Width, Height, all in twips.
struct ControlPlace {
    const char* name;
    int left;
    int top;
    int width;
    int height;

    QRect pixels() const { return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)}; }
};

} // namespace vantrel
