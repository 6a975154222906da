#include "OptionsPanel.h"

#include "ControlPlaces.h"
#include "Picture.h"
#include "X11WindowState.h"
#include "core/EncodingState.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QStyledItemDelegate>

#include <algorithm>
#include <string_view>

namespace vantrel {

namespace {

constexpr int PanelWidth = 3840;
constexpr int PanelHeight = 2745;
constexpr int TopBelowMainWindow = 3720; // the Options tab's place on the main window
constexpr int LeftOfMainWindow = 6000;

constexpr ControlPlace Places[] = {
    {"Image1", 0, 0, 3840, 360},       {"Label1", 240, 600, 495, 255},  {"List1", 960, 480, 855, 420},
    {"Label2", 240, 1200, 975, 255},   {"List2", 1320, 1080, 975, 420}, {"Image2", -960, 2040, 6480, 720},
    {"Image3", 3495, -285, 360, 6870},
};

// A single-selection list that always has exactly one entry selected, and that entry current, whatever changes the
// selection: a click (also in the empty space below the last entry), a key, or an assistive tool's select and toggle
// actions. The runners read the selected entry at every launch, so a list must never stand without one.
class SelectionList : public QListWidget {
public:
    explicit SelectionList(QWidget* parent)
        : QListWidget(parent) {
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SelectionList::keepOneSelected);
    }

private:
    void keepOneSelected(const QItemSelection& added) {
        const QModelIndexList selected = selectionModel()->selectedIndexes();
        if (selected.size() == 1) {
            selected_ = selected.front();
            if (currentIndex() != selected_) {
                selectionModel()->setCurrentIndex(selected_, QItemSelectionModel::NoUpdate);
            }
            return;
        }
        // Cleared, or a second entry selected beside the first: the newly selected entry stays, else the last one.
        const QModelIndex keep = added.isEmpty() ? QModelIndex(selected_) : added.indexes().front();
        if (keep.isValid()) {
            selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect);
        }
    }

    QPersistentModelIndex selected_;
};

std::int16_t SelectedRow(const QListWidget& list) {
    const QModelIndexList selected = list.selectionModel()->selectedIndexes();
    return static_cast<std::int16_t>(selected.isEmpty() ? -1 : selected.front().row());
}

Picture* PlacedPicture(QWidget* panel, std::string_view name, const char* pictureName) {
    auto* control = PlaceControl<Picture>(panel, Places, name);
    control->setPicture(LoadPicture(QString::fromLatin1(pictureName), panel->devicePixelRatioF()));
    return control;
}

QLabel* Caption(QWidget* panel, std::string_view name, const char* caption) {
    auto* control = PlaceControl<QLabel>(panel, Places, name);
    control->setText(QString::fromLatin1(caption));
    control->setTextFormat(Qt::PlainText);
    control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    WidenToText(*control);
    return control;
}

// Every row of a list at one height, which the list sets to fit its entries into its own height.
class RowHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setHeight(int height) { height_ = height; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

private:
    int height_ = 0;
};

// The least height of a row that shows an entry's digits whole. Qt centres the font's line in the row, so the digits
// stay inside even where the line's ascent and descent stand out of it.
int LeastRowHeight(const QFontMetrics& font) {
    constexpr int Clearance = 2;
    return std::max(font.height() - 2 * (font.ascent() - font.capHeight()), font.ascent() - font.descent()) + Clearance;
}

// The table's 420 twips hold exactly two entries, in the dialog font it was drawn for and in the toolkit's default font
// alike: with two rows the list reads as a list and its highlighted row as the chosen entry, where one row would pass
// for a spin box whose scroll arrows change what shows but not what is chosen. The rows share the height; only a
// font too large for two rows leaves one, never a row cut in half.
void ShowTwoEntries(QListWidget& list, RowHeight& rows) {
    constexpr int Entries = 2;
    const int border = 2 * list.frameWidth();
    const int inside = list.height() - border;
    const int row = std::max(inside / Entries, LeastRowHeight(list.fontMetrics()));
    rows.setHeight(row);
    list.resize(list.width(), border + std::max(1, inside / row) * row);
}

// A list beside its caption. The table was drawn for a narrower dialog font: a caption that the default font makes
// wider pushes its list to the right, so that the two keep the table's gap and never touch.
QListWidget* PlacedList(QWidget* panel, std::string_view name, const char* accessibleName, const QLabel& caption) {
    auto* control = PlaceControl<SelectionList>(panel, Places, name);
    control->setAccessibleName(QString::fromLatin1(accessibleName));
    control->setSelectionMode(QAbstractItemView::SingleSelection);
    control->setUniformItemSizes(true);
    // Entries too wide for a large font end in "..." rather than take the height of a scroll bar.
    control->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    control->setFrameStyle(QFrame::Box | QFrame::Plain);
    control->setLineWidth(1);
    auto* rows = new RowHeight(control);
    control->setItemDelegate(rows);
    ShowTwoEntries(*control, *rows);
    const QRect designedCaption = PlaceOf(Places, caption.objectName().toStdString()).pixels();
    const int gap = control->x() - designedCaption.x() - designedCaption.width();
    control->move(std::max(control->x(), caption.geometry().right() + 1 + gap), control->y());
    return control;
}

void SetEntries(QListWidget& list, const std::vector<std::string>& entries, int selected) {
    for (const std::string& entry : entries) {
        list.addItem(QString::fromStdString(entry));
    }
    list.setCurrentRow(selected);
}

} // namespace

OptionsPanel::OptionsPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Options"));
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(ToPixels(PanelWidth), ToPixels(PanelHeight));
    setAutoFillBackground(true);
    SetColour(*this, QPalette::Window, Qt::white);

    // Created bottom first: both strips lie above the right bar.
    PlacedPicture(this, "Image3", "rightbar");
    auto* title = PlacedPicture(this, "Image1", "optionstitle");
    title->setAccessibleName(QStringLiteral("Hide options"));
    PlacedPicture(this, "Image2", "bottomstrip");
    bitrates_ = PlacedList(this, "List1", "Bitrate", *Caption(this, "Label1", "Bitrate:"));
    samplerates_ = PlacedList(this, "List2", "Samplerate", *Caption(this, "Label2", "Samplerate:"));
    setTabOrder(bitrates_, samplerates_);

    connect(title, &Picture::clicked, this, &OptionsPanel::hidePanel);
}

QListWidget* OptionsPanel::bitrateList() const {
    return bitrates_;
}
QListWidget* OptionsPanel::samplerateList() const {
    return samplerates_;
}

void OptionsPanel::fill(const EncodingState& state) {
    SetEntries(*bitrates_, state.BitrateEntries, state.BitrateIndex);
    SetEntries(*samplerates_, state.SamplerateEntries, state.SamplerateIndex);
}

void OptionsPanel::readSelections(EncodingState& state) const {
    state.BitrateIndex = SelectedRow(*bitrates_);
    state.SamplerateIndex = SelectedRow(*samplerates_);
}

void OptionsPanel::openBeside(const QWidget& mainWindow) {
    move(mainWindow.x() + ToPixels(LeftOfMainWindow), mainWindow.y() + ToPixels(TopBelowMainWindow));
    // The lists were scrolled by hand since the last opening, maybe away from their choices: each opens on its own.
    for (QListWidget* list : {bitrates_, samplerates_}) {
        list->scrollToItem(list->currentItem());
    }
    show();
    raise();
    activateWindow();
}

void OptionsPanel::hidePanel() {
    if (isVisible()) {
        hide();
    }
}

void OptionsPanel::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        SetSkipTaskbar(*this);
    }
    QWidget::showEvent(event);
}

// The window manager's close request (Alt+F4) only hides the panel: it lives for the whole run.
void OptionsPanel::closeEvent(QCloseEvent* event) {
    event->ignore();
    hidePanel();
}

} // namespace vantrel
