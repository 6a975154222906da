#pragma once

#include "ControlPlaces.h"

#include <span>

class QRadioButton;
class QWidget;

namespace vantrel {

enum class ControlKind { Picture, PictureButton, DragStrip, StoragePicture, Label, TextBox, PushButton, OptionButton };

struct Form1Control {
    ControlPlace place;
    ControlKind kind;
    const char* content;        // the picture's name, or the caption or text
    const char* accessibleName; // what assistive tools call a control that acts, when its content does not say
};

// The main window's own place on the screen and its size.
extern const ControlPlace Form1Place;

// Every control of the main window. The rows run from the bottom of the stacking order to its top, since a later
// child lies above an earlier one; the controls that take the focus come in focus order.
std::span<const Form1Control> Form1Controls();

// Creates the controls on `form` in table order, each at its place with its row's name as object name.
void BuildControls(QWidget& form, std::span<const Form1Control> controls);

// The two encoder captions fit their places in an 8-point dialog font; the toolkit's default font is wider on most
// desktops. Each option button then takes the width its caption needs, leftwards into the empty start of its row:
// Option2 keeps its right end, and Option1 keeps its gap to Option2. Captions that fit leave both at their places.
void FitEncoderChoice(QRadioButton& option1, QRadioButton& option2);

} // namespace vantrel
