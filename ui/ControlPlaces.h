#pragma once

#include "Twips.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace vantrel {

// Creates a control on `window` at its row of the window's control table, named after the row.
template <typename Control, std::size_t Rows>
Control* placeControl(QWidget* window, const ControlPlace (&table)[Rows], std::string_view name) {
    const ControlPlace* row = std::find_if(std::begin(table), std::end(table),
                                           [name](const ControlPlace& place) { return name == place.name; });
    auto* control = new Control(window);
    control->setObjectName(QString::fromLatin1(row->name));
    control->setGeometry(row->pixels());
    return control;
}

// The toolkit's default colours everywhere but in `role`.
inline void setColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

} // namespace vantrel
