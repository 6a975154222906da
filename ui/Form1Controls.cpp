/*
 * Holds the main window's layout as one table and turns each row into a child widget.
 * BuildControls walks the rows in order, has CreateControl choose the widget class by kind, and
 * then applies what all kinds share: name, place and accessible name. FitEncoderChoice runs
 * afterwards on the finished option buttons, because it starts from the places the table gave
 * them.
 */
#include "Form1Controls.h"

#include "DragStrip.h"
#include "Picture.h"
#include "PictureButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace vantrel {

const ControlPlace Form1Place{"Form1", 1050, 1410, 6360, 6465};

namespace {

using enum ControlKind;

// Left, Top, Width, Height in twips.
constexpr Form1Control Controls[] = {
    // The looks of the picture buttons, below the bottom edge: never seen, only copied from.
    {{"Image6", 0, 7080, 1515, 600}, StoragePicture, "play-released", nullptr},
    {{"Image7", 0, 7680, 1515, 600}, StoragePicture, "play-pressed", nullptr},
    {{"Image10", 1560, 7080, 1725, 660}, StoragePicture, "quit-released", nullptr},
    {{"Image11", 1560, 7800, 1725, 660}, StoragePicture, "quit-pressed", nullptr},
    {{"Image12", 3360, 7080, 3405, 630}, StoragePicture, "start-released", nullptr},
    {{"Image13", 3360, 7800, 3405, 630}, StoragePicture, "start-pressed", nullptr},

    {{"Image8", 6000, 0, 360, 6870}, Picture, "rightbar", nullptr},
    {{"Image5", 0, 5760, 6480, 720}, Picture, "bottomstrip", nullptr},
    {{"Image2", 3960, 0, 2400, 360}, DragStrip, "dragstrip", nullptr},
    {{"Image9", 6000, 3720, 360, 1530}, Picture, "optionstab", "Options"},
    {{"MinButt", 5415, 195, 300, 105}, Picture, "minimize", "Minimize"},
    {{"CloseButt", 5940, 45, 360, 255}, Picture, "close", "Close"},
    {{"Image1", 120, 120, 3825, 1005}, Picture, "logo", "About"},
    {{"Image3", 240, 1440, 1815, 585}, Picture, "inputcaption", "Choose input file"},
    {{"Image4", 240, 2760, 2535, 735}, Picture, "outputcaption", "Choose output file"},
    {{"Image16", 3840, 2400, 1515, 600}, PictureButton, nullptr, "Play"},
    {{"Image14", 885, 5820, 1725, 660}, PictureButton, nullptr, "Quit"},
    {{"Image15", 2595, 5835, 3405, 630}, PictureButton, nullptr, "Start"},

    {{"Label1", 4080, 480, 1455, 495}, Label, "Version " VANTREL_SHORT_VERSION "\n(c) 2026 Orlund", nullptr},
    {{"Text1", 960, 2040, 4335, 285}, TextBox, nullptr, "Input file"},
    {{"Text2", 960, 3360, 4335, 285}, TextBox, nullptr, "Output file"},
    {{"Option1", 1920, 5400, 2175, 255}, OptionButton, "Use Fraunhofer IIS L3enc", nullptr},
    {{"Option2", 4200, 5400, 1725, 255}, OptionButton, "Use Xing's TOMPG", nullptr},
    {{"Command1", 5400, 2040, 255, 255}, PushButton, "...", "Choose input file"},
    {{"Command2", 5400, 3360, 255, 255}, PushButton, "...", "Choose output file"},
};

QWidget* CreateControl(QWidget& form, const Form1Control& control) {
    // Rows without content, such as the text boxes, hold null here, which fromUtf8 turns into a
    // null QString.
    const QString content = QString::fromUtf8(control.content);
    switch (control.kind) {
    case Picture:
    case StoragePicture: {
        // The using enum above makes plain Picture, DragStrip and PictureButton mean the
        // enumerators in this namespace, so the classes need the vantrel:: prefix.
        auto* picture = new vantrel::Picture(&form);
        picture->setPicture(LoadPicture(content, form.devicePixelRatio()));
        return picture;
    }
    case DragStrip: {
        auto* strip = new vantrel::DragStrip(&form);
        strip->setPicture(LoadPicture(content, form.devicePixelRatio()));
        return strip;
    }
    case PictureButton:
        return new vantrel::PictureButton(&form);
    case Label:
        return new QLabel(content, &form);
    case TextBox:
        return new QLineEdit(&form);
    case PushButton:
        return new QPushButton(content, &form);
    case OptionButton:
        return new QRadioButton(content, &form);
    }
    return nullptr;
}

} // namespace

std::span<const Form1Control> Form1Controls() {
    return Controls;
}

// Row order decides which control gets a click where two overlap. MinButt, at 195 twips from the
// top, lies inside Image2, which covers 0 to 360; it stays clickable because its row comes later.
void BuildControls(QWidget& form, std::span<const Form1Control> controls) {
    for (const Form1Control& control : controls) {
        QWidget* widget = CreateControl(form, control);
        widget->setObjectName(QString::fromUtf8(control.place.name));
        widget->setGeometry(control.place.pixels());
        if (control.accessibleName) {
            widget->setAccessibleName(QString::fromUtf8(control.accessibleName));
        }
        // Showing the window also shows its children, except those hidden explicitly.
        if (control.kind == StoragePicture) {
            widget->hide();
        }
    }
}

// Example in pixels: Option1 spans 128 to 272 and Option2 280 to 394, so the gap is 7. If Option2
// needs 135, its left edge becomes 394 + 1 - 135 = 260. Option1's right edge moves to 260 - 7 - 1
// = 252, and if it needs 170 its left edge becomes 83. The min calls allow only leftward moves, so
// a shorter caption never shrinks a button.
void FitEncoderChoice(QRadioButton& option1, QRadioButton& option2) {
    const int gap = option2.x() - (option1.x() + option1.width());
    QRect second = option2.geometry();
    second.setLeft(std::min(second.left(), second.right() + 1 - option2.sizeHint().width()));
    option2.setGeometry(second);
    QRect first = option1.geometry();
    // moveRight shifts the button at its old width; the setLeft after it widens the button without
    // moving its right edge.
    first.moveRight(std::min(first.right(), second.left() - gap - 1));
    first.setLeft(std::min(first.left(), first.right() + 1 - option1.sizeHint().width()));
    option1.setGeometry(first);
}

} // namespace vantrel
