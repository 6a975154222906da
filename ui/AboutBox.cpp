/*
 * Builds a white, fixed-size About box by looking up each control's row in one table of twips, and
 * hands out that box through a pointer the caller keeps. The constructor does all the layout, so
 * opening a box that still exists only restores, shows and raises it. Closing deletes the box,
 * which clears the caller's QPointer and makes the next opening build a fresh one.
 */
#include "AboutBox.h"

#include "ControlPlaces.h"
#include "Picture.h"
#include "X11WindowState.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include <string_view>

namespace vantrel {

namespace {

constexpr int InnerWidth = 4800;
constexpr int InnerHeight = 4170;
constexpr int FirstLeft = 4200; // the frame's corner, as for every window's Left and Top
constexpr int FirstTop = 4680;

// The names are lookup keys: one that matches no row makes PlaceOf throw std::out_of_range while
// the box is built. Label5 ends at 1080 + 1215 = 2295, 15 twips past Label6's left edge at 2280,
// so creation order decides which lies on top there.
constexpr ControlPlace Places[] = {
    {"Image1", 600, 120, 3825, 1005},  {"Label1", 0, 1200, 4815, 255},      {"Label2", 240, 1560, 4335, 735},
    {"Label3", 240, 2400, 4455, 255},  {"Label4", 2400, 2640, 2175, 255},   {"Label5", 1080, 3000, 1215, 255},
    {"Label6", 2280, 3000, 1335, 255}, {"Command1", 1680, 3600, 1335, 375},
};

const QColor LinkBlue(0, 0, 255);

QLabel* Label(QWidget* box, std::string_view name, const QString& text, Qt::Alignment alignment) {
    auto* control = PlaceControl<QLabel>(box, Places, name);
    control->setTextFormat(Qt::PlainText);
    control->setText(text);
    control->setAlignment(alignment | Qt::AlignTop);
    return control;
}

// A one-line label that reads like a link, but clicking it does nothing.
QLabel* Address(QWidget* box, std::string_view name, const QString& text) {
    auto* control = Label(box, name, text, Qt::AlignRight);
    SetColour(*control, QPalette::WindowText, LinkBlue);
    return control;
}

} // namespace

AboutBox::AboutBox(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About Vantrel..."));
    // Needs a box made with new, as open does, since closing deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ToPixels(InnerWidth), ToPixels(InnerHeight));
    move(ToPixels(FirstLeft), ToPixels(FirstTop));
    setAutoFillBackground(true);
    SetColour(*this, QPalette::Window, Qt::white);

    auto* logo = PlaceControl<Picture>(this, Places, "Image1");
    logo->setPicture(LoadPicture(QStringLiteral("logo"), devicePixelRatioF()));

    Label(this, "Label1", QStringLiteral("Vantrel " VANTREL_SHORT_VERSION " - (c) 2026 Orlund"), Qt::AlignHCenter);
    Label(this, "Label2",
          QStringLiteral("Vantrel only starts the MP3 encoders you supply. Orlund gives no warranty of any kind "
                         "for Vantrel or for the files it helps to make."),
          Qt::AlignHCenter)
        ->setWordWrap(true);
    WidenToText(*Label(this, "Label3", QStringLiteral("Visit the Vantrel homepage at:"), Qt::AlignLeft));
    auto* homepage = Address(this, "Label4", QStringLiteral("vantrel.example.org"));
    QFont linkFont(QStringLiteral("MS Sans Serif"));
    linkFont.setPointSizeF(8.25);
    linkFont.setWeight(QFont::Normal);
    linkFont.setUnderline(true);
    homepage->setFont(linkFont);
    // Measured only after the font is set, because the width comes from the label's current font.
    // Being right-aligned, the label keeps its right edge and grows to the left.
    WidenToText(*homepage);
    WidenToText(*Label(this, "Label5", QStringLiteral("Mail to:"), Qt::AlignLeft));
    // Created after Label5, so it lies above it where the two meet.
    WidenToText(*Address(this, "Label6", QStringLiteral("vt@orlund.example")));

    auto* ok = PlaceControl<QPushButton>(this, Places, "Command1");
    ok->setText(QStringLiteral("Ok"));
    // With both off, Return does not press the button; the focus it gets next lets Space do so.
    ok->setAutoDefault(false);
    ok->setDefault(false);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
}

AboutBox* AboutBox::open(QPointer<AboutBox>& box) {
    // Null before the first opening and again once a closed box has been deleted.
    if (!box) {
        box = new AboutBox;
    }
    // A window manager may still give the box a minimize button; with no task-bar entry, the logo is the way back.
    if (box->isMinimized()) {
        box->showNormal();
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

void AboutBox::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for instance after a restore; only a
    // show the program asked for sets the hint.
    if (!event->spontaneous()) {
        SetSkipTaskbar(*this);
    }
    QWidget::showEvent(event);
}

} // namespace vantrel
