#pragma once

#include "Twips.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace vantrel {

// The row of a window's control table with this name.
template <std::size_t Rows> const ControlPlace& placeOf(const ControlPlace (&table)[Rows], std::string_view name) {
    return *std::find_if(std::begin(table), std::end(table),
                         [name](const ControlPlace& place) { return name == place.name; });
}

// Creates a control on `window` at its row of the window's control table, named after the row.
template <typename Control, std::size_t Rows>
Control* placeControl(QWidget* window, const ControlPlace (&table)[Rows], std::string_view name) {
    const ControlPlace& row = placeOf(table, name);
    auto* control = new Control(window);
    control->setObjectName(QString::fromLatin1(row.name));
    control->setGeometry(row.pixels());
    return control;
}

// The toolkit's default colours everywhere but in `role`.
inline void setColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

// The tables were drawn for a narrower dialog font than the default one here. A one-line label that its font makes
// wider than its place grows away from the side its text is aligned to, so its text never shows clipped.
inline void widenToText(QLabel& label) {
    const int needed = label.fontMetrics().horizontalAdvance(label.text());
    if (needed <= label.width())
        return;
    QRect place = label.geometry();
    if (label.alignment().testFlag(Qt::AlignRight))
        place.setLeft(place.right() + 1 - needed);
    else
        place.setWidth(needed);
    label.setGeometry(place);
}

} // namespace vantrel
