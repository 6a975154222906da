#pragma once

#include "Twips.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel {

// One row of a window's control table: name, Left, Top, Width, Height, all in twips.
struct ControlPlace {
    const char* name;
    int left;
    int top;
    int width;
    int height;

    QRect pixels() const { return {ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height)}; }
};

// The row of a window's control table with this name; a name the table lacks is a programming error, refused with
// std::out_of_range rather than read past the table.
inline const ControlPlace& PlaceOf(std::span<const ControlPlace> table, std::string_view name) {
    const auto row =
        std::find_if(table.begin(), table.end(), [name](const ControlPlace& place) { return name == place.name; });
    if (row == table.end()) {
        throw std::out_of_range("no control named " + std::string(name) + " in the table");
    }
    return *row;
}

// Creates a control on `window` at its row of the window's control table, named after the row.
template <typename Control>
Control* PlaceControl(QWidget* window, std::span<const ControlPlace> table, std::string_view name) {
    const ControlPlace& row = PlaceOf(table, name);
    auto* control = new Control(window);
    control->setObjectName(QString::fromLatin1(row.name));
    control->setGeometry(row.pixels());
    return control;
}

// The toolkit's default colours everywhere but in `role`.
inline void SetColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

// The tables were drawn for a narrower dialog font than the default one here. A one-line label that its font makes
// wider than its place grows away from the side its text is aligned to, so its text never shows clipped.
inline void WidenToText(QLabel& label) {
    const int needed = label.fontMetrics().horizontalAdvance(label.text());
    if (needed <= label.width()) {
        return;
    }
    QRect place = label.geometry();
    if (label.alignment().testFlag(Qt::AlignRight)) {
        place.setLeft(place.right() + 1 - needed);
    } else {
        place.setWidth(needed);
    }
    label.setGeometry(place);
}

} // namespace vantrel
