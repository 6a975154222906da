/*
 * Exercises the Options panel by itself, beside a bare frameless widget that plays the main
 * window. Each test starts from a hidden panel whose lists were filled from the core tables. A
 * test then acts on the lists or the window by keys, clicks, accessibility requests or direct
 * calls, and compares what the lists show with what the panel writes into a fresh EncodingState.
 * Tests that depend on focus or activation open the panel first and wait for the window system, so
 * they need one that activates windows.
 */
#include "ListChoices.h"

#include <core/EncodingState.h>
#include <core/Startup.h>
#include <core/Tables.h>
#include <ui/OptionsPanel.h>
#include <ui/Picture.h>
#include <ui/Twips.h>

#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QWindow>
#include <QtTest>
#include <QtTestMain.h>

#include <memory>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// The texts in row order, padding included, so that a list can be compared with its table in one
// step.
QStringList entriesOf(const QListWidget& list) {
    QStringList entries;
    for (int row = 0; row < list.count(); ++row)
        entries << list.item(row)->text();
    return entries;
}

// Brings a core table into the same type as the list's entries, so that a difference in order,
// length or spelling fails the comparison.
QStringList entriesOf(const std::vector<std::string>& table) {
    QStringList entries;
    for (const std::string& entry : table)
        entries << QString::fromStdString(entry);
    return entries;
}

// Gives -1 both for no selection and for several, so comparing the result with a row also proves
// that exactly one entry is selected.
int SelectedRow(const QListWidget& list) {
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.size() == 1 ? list.row(selected.first()) : -1;
}

// Whether the entry's whole height shows in the list: none of it is cut off at the top or the bottom.
bool showsWhole(const QListWidget& list, int row) {
    // The rectangle is in viewport coordinates, so its top is negative once the entry is scrolled
    // past the upper edge. QRect's bottom() is the last row of pixels inside: an entry 14 high at
    // 14 ends at 27 and just fits a viewport 28 high, whose bottom is 27 too.
    const QRect entry = list.visualItemRect(list.item(row));
    return entry.top() >= 0 && entry.bottom() <= list.viewport()->rect().bottom();
}

// Every entry that shows in the list shows whole, and at least one does.
bool showsWholeEntries(const QListWidget& list) {
    const int height = list.viewport()->height();
    int whole = 0;
    for (int row = 0; row < list.count(); ++row) {
        const QRect entry = list.visualItemRect(list.item(row));
        // Skips entries that are wholly out of view. An entry whose bottom is 0 still shows one
        // line of pixels, so it is not skipped and counts as cut off.
        if (entry.bottom() < 0 || entry.top() >= height)
            continue;
        if (!showsWhole(list, row))
            return false;
        ++whole;
    }
    // Without the count, a list that shows nothing at all would pass.
    return whole > 0;
}

} // namespace

// The rows of test data give places and sizes in twips, the unit of the panel's design, and the
// tests convert them to pixels before comparing.
class OptionsPanelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OptionsPanel> panel_;
    // Has the main window's size and first place but none of its controls. The panel takes its own
    // place from it in openBeside().
    std::unique_ptr<QWidget> main_;

    // As a click on the Options tab: the main window is active, then the panel opens beside it.
    void openPanel() {
        // The main window's activation is waited for before the panel opens. If it arrived late,
        // it could take the activation back from the panel, and keys sent to a list would depend
        // on timing.
        main_->show();
        main_->activateWindow();
        QTRY_VERIFY(main_->isActiveWindow());
        panel_->openBeside(*main_);
        QTRY_VERIFY(panel_->isActiveWindow());
    }

    // Takes 1 for the bitrate list and 2 for the samplerate list, following their object names. No
    // other number has a list, and the result is used unchecked. The panel is opened first because
    // a widget gets the keyboard focus only in an active window.
    QListWidget& focusedList(int number) {
        openPanel();
        auto* list = panel_->findChild<QListWidget*>(QStringLiteral("List%1").arg(number));
        list->setFocus();
        return *list;
    }

private slots:
    // Besides running before each test and data row, this is called again by the font test to
    // build a panel in another font. The assignments then destroy the first panel and window.
    void init() {
        EncodingState state;
        // Supplies both the entries and the default rows. The state ends with this method, so the
        // tests read the selections back into a state of their own.
        FillTables(state);
        panel_ = std::make_unique<OptionsPanel>();
        panel_->fill(state);
        main_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        main_->setFixedSize(ToPixels(6360), ToPixels(6465));
        main_->move(ToPixels(1050), ToPixels(1410));
    }
    // openingWhileShownPlacesItAgainInFront() counts the application's windows, hidden ones too,
    // so no panel may be left over from an earlier test.
    void cleanup() {
        panel_.reset();
        main_.reset();
    }

    void window() {
        QCOMPARE(panel_->objectName(), QStringLiteral("Options"));
        QVERIFY(panel_->isWindow());
        QVERIFY(panel_->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(panel_->windowType(), Qt::Tool);
        QCOMPARE(panel_->minimumSize(), QSize(ToPixels(3840), ToPixels(2745)));
        // Equal limits are what keeps the panel at one size.
        QCOMPARE(panel_->maximumSize(), panel_->minimumSize());
        // Building and filling the panel must not show it; only opening does.
        QVERIFY(panel_->isHidden());
        QCOMPARE(panel_->palette().color(QPalette::Window), QColor(Qt::white));
    }

    void controls_data() {
        QTest::addColumn<QString>("name");
        // Places are relative to the panel, which is 3840 by 2745 twips. Some pictures reach past
        // it and are clipped: the bottom strip runs from -960 to 5520 across, and the right bar
        // from -285 to 6585 down.
        QTest::addColumn<QRect>("twips");
        // The class name as Qt's meta-object knows it, so the panel's own class needs its
        // namespace.
        QTest::addColumn<QString>("kind");
        QTest::newRow("title strip") << "Image1" << QRect(0, 0, 3840, 360) << "vantrel::Picture";
        QTest::newRow("bitrate caption") << "Label1" << QRect(240, 600, 495, 255) << "QLabel";
        QTest::newRow("bitrate list") << "List1" << QRect(960, 480, 855, 420) << "QListWidget";
        QTest::newRow("samplerate caption") << "Label2" << QRect(240, 1200, 975, 255) << "QLabel";
        QTest::newRow("samplerate list") << "List2" << QRect(1320, 1080, 975, 420) << "QListWidget";
        QTest::newRow("bottom strip") << "Image2" << QRect(-960, 2040, 6480, 720) << "vantrel::Picture";
        QTest::newRow("right bar") << "Image3" << QRect(3495, -285, 360, 6870) << "vantrel::Picture";
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, kind);
        const auto* control = panel_->findChild<QWidget*>(name);
        QVERIFY(control);
        QVERIFY(control->inherits(kind.toLatin1()));
        const QRect pixels(ToPixels(twips.x()), ToPixels(twips.y()), ToPixels(twips.width()), ToPixels(twips.height()));
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            // A caption may grow to the right where the default font is wider than the one the table was drawn for.
            QCOMPARE(label->geometry().topLeft(), pixels.topLeft());
            QCOMPARE(label->height(), pixels.height());
            QVERIFY(label->width() >= pixels.width());
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        } else if (qobject_cast<const QListWidget*>(control)) {
            // Its left and height follow the font: listsShowWholeEntriesClearOfTheirCaptions.
            QCOMPARE(control->y(), pixels.y());
            QCOMPARE(control->width(), pixels.width());
        } else {
            QCOMPARE(control->geometry(), pixels);
        }
        // The picture's size is taken without its device pixel ratio, so the check also holds on a
        // scaled screen, where the picture has more pixels than the widget is wide.
        if (const auto* picture = qobject_cast<const Picture*>(control))
            QCOMPARE(picture->picture().deviceIndependentSize().toSize(), pixels.size());
    }

    // The lists' height holds two entries in the dialog font the table was drawn for. In a larger font a list shows
    // the whole entries that fit, and a caption that the font widens pushes its list right, keeping the table's gap.
    void listsShowWholeEntriesClearOfTheirCaptions_data() {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("6 point") << 6;
        QTest::newRow("9 point") << 9;
        QTest::newRow("11 point") << 11;
    }
    void listsShowWholeEntriesClearOfTheirCaptions() {
        QFETCH(int, pointSize);
        const QFont defaultFont = QApplication::font();
        // The font belongs to the whole application. The guard puts it back even when a failed
        // check leaves the test early, so later tests are not laid out in the wrong font.
        const auto restore = qScopeGuard([&] { QApplication::setFont(defaultFont); });
        QFont font = defaultFont;
        font.setPointSize(pointSize);
        QApplication::setFont(font);
        // The panel from the regular init() was built in the default font, so a new one is made
        // now that the font has changed.
        init();
        openPanel();

        struct Pair {
            const char* caption;
            const char* list;
            QRect captionTwips;
            QRect listTwips;
        };
        for (const Pair& pair : {Pair{"Label1", "List1", {240, 600, 495, 255}, {960, 480, 855, 420}},
                                 Pair{"Label2", "List2", {240, 1200, 975, 255}, {1320, 1080, 975, 420}}}) {
            const auto* caption = panel_->findChild<QLabel*>(pair.caption);
            const auto* list = panel_->findChild<QListWidget*>(pair.list);
            const int designedLeft = ToPixels(pair.listTwips.x());
            // The free space between caption and list in the design: 960 - (240 + 495) = 225 twips
            // for the bitrate and 1320 - (240 + 975) = 105 for the samplerate.
            const int designedGap = designedLeft - ToPixels(pair.captionTwips.x() + pair.captionTwips.width());
            QVERIFY(list->x() >= designedLeft);
            // QRect's right() is the last column inside the caption, so one is added to get the
            // first column after it.
            QVERIFY(list->x() - (caption->geometry().right() + 1) >= designedGap);
            // A caption that did not grow must leave its list exactly at the designed place, not
            // merely at or beyond it.
            if (caption->width() == ToPixels(pair.captionTwips.width()))
                QCOMPARE(list->x(), designedLeft);
            // However far a caption pushes its list, the list may not run under the right bar.
            QVERIFY(list->geometry().right() < panel_->findChild<Picture*>("Image3")->x());
            // The list may shrink to a whole number of entries but never grow past the designed
            // height.
            QVERIFY(list->height() <= ToPixels(pair.listTwips.height()));
            QVERIFY2(showsWholeEntries(*list), pair.list);
        }
    }

    void captionsHaveNoAccessKeys() {
        QCOMPARE(panel_->findChild<QLabel*>("Label1")->text(), QStringLiteral("Bitrate:"));
        QCOMPARE(panel_->findChild<QLabel*>("Label2")->text(), QStringLiteral("Samplerate:"));
        // A label hands the focus on by an access key only if it has a buddy.
        for (const QLabel* label : panel_->findChildren<QLabel*>())
            QVERIFY(!label->buddy());
    }

    // The strips lie above the bar, and the panel clips the bottom strip down to its plain orange middle.
    void skinShowsOrangeWhereTheStripsOverlap_data() {
        QTest::addColumn<QPoint>("twips");
        // The name of the uppermost control at the point. At 3600, 120 both the title strip, 360
        // high, and the bar, which starts at 3495, cover the panel, so the answer depends on their
        // stacking order.
        QTest::addColumn<QString>("onTop");
        QTest::newRow("title strip over the bar") << QPoint(3600, 120) << "Image1";
        QTest::newRow("bar between the strips") << QPoint(3600, 1200) << "Image3";
        QTest::newRow("bottom strip over the bar") << QPoint(3600, 2400) << "Image2";
        QTest::newRow("bottom strip at the left edge") << QPoint(15, 2400) << "Image2";
        QTest::newRow("bottom strip at the bottom edge") << QPoint(1920, 2730) << "Image2";
    }
    void skinShowsOrangeWhereTheStripsOverlap() {
        QFETCH(QPoint, twips);
        QFETCH(QString, onTop);
        const QPoint pixel(ToPixels(twips.x()), ToPixels(twips.y()));
        QCOMPARE(panel_->childAt(pixel)->objectName(), onTop);
        // The title strip is checked for its place on top only; the plain orange is expected of
        // the bar and the bottom strip.
        if (onTop != QStringLiteral("Image1"))
            QCOMPARE(panel_->grab().toImage().pixelColor(pixel), QColor(222, 99, 0));
    }

    void fillGivesTheTablesInOrderWithTheDefaultsSelected() {
        QCOMPARE(entriesOf(*panel_->bitrateList()), entriesOf(BitrateTable()));
        QCOMPARE(entriesOf(*panel_->samplerateList()), entriesOf(SamplerateTable()));
        // Ties the default row to its meaning: should the table gain or lose an entry before it,
        // row 15 would no longer be 128.
        QCOMPARE(panel_->bitrateList()->item(15)->text(), QStringLiteral(" 128"));
        QCOMPARE(SelectedRow(*panel_->bitrateList()), 15);
        QCOMPARE(SelectedRow(*panel_->samplerateList()), 4);
        EncodingState read;
        panel_->readSelections(read);
        QCOMPARE(read.BitrateIndex, 15);
        QCOMPARE(read.SamplerateIndex, 4);
    }

    void listsTakeTheFocusInOrder() {
        openPanel();
        panel_->bitrateList()->setFocus();
        QTRY_VERIFY(panel_->bitrateList()->hasFocus());
        QTest::keyClick(panel_->bitrateList(), Qt::Key_Tab);
        QVERIFY(panel_->samplerateList()->hasFocus());
        // From the second list Tab goes round to the first, so no other control may take the focus
        // in between.
        QTest::keyClick(panel_->samplerateList(), Qt::Key_Tab);
        QVERIFY(panel_->bitrateList()->hasFocus());
        // Direct children only, which leaves out the lists' inner parts, such as viewports and
        // scroll bars, whose focus is the lists' own affair.
        for (const QWidget* control : panel_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!qobject_cast<const QListWidget*>(control))
                QCOMPARE(control->focusPolicy(), Qt::NoFocus);
    }

    // The runners read the selections at every launch, so a selection may move but never vanish. Each row acts on
    // one list standing on its default entry and says where the selection stands afterwards.
    void keysMoveTheSelectionButNeverClearIt_data() {
        // List 1 starts at row 15 and list 2 at row 4, its last.
        QTest::addColumn<int>("list");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("selected");
        QTest::newRow("arrow down") << 1 << QKeySequence(Qt::Key_Down) << 16;
        // Bitrate entries are padded with a leading space, so a typed space matches the entry
        // after 128 and moves from 15 to 16.
        QTest::newRow("space types ahead to the next entry") << 1 << QKeySequence(Qt::Key_Space) << 16;
        // With Ctrl held, Qt's item views can unselect an entry or move the current one without
        // selecting it. These rows expect neither: the selection stays, or goes along with the
        // current entry.
        QTest::newRow("ctrl-space on the selected entry") << 2 << QKeySequence(Qt::CTRL | Qt::Key_Space) << 4;
        QTest::newRow("ctrl-up") << 2 << QKeySequence(Qt::CTRL | Qt::Key_Up) << 3;
        QTest::newRow("ctrl-up, then ctrl-space")
            << 2 << QKeySequence(Qt::CTRL | Qt::Key_Up, Qt::CTRL | Qt::Key_Space) << 3;
    }
    void keysMoveTheSelectionButNeverClearIt() {
        QFETCH(int, list);
        QFETCH(QKeySequence, keys);
        QFETCH(int, selected);
        QListWidget& box = focusedList(list);
        QTest::keySequence(&box, keys);
        QCOMPARE(SelectedRow(box), selected);
        // The current row is checked as well, since it can part from the selection.
        QCOMPARE(box.currentRow(), selected);
    }

    void clicksMoveTheSelectionButNeverClearIt_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("click on another entry") << 14 << Qt::KeyboardModifiers();
        // The one row that clicks the entry already selected, where Ctrl could unselect it and
        // leave the list with none.
        QTest::newRow("ctrl-click on the selected entry") << 15 << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("ctrl-click on another entry") << 14 << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    void clicksMoveTheSelectionButNeverClearIt() {
        QFETCH(int, row);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QListWidget& box = focusedList(1);
        // Brings the entry into the viewport; the click aims at its centre there and would
        // otherwise miss it.
        box.scrollToItem(box.item(row));
        QTest::mouseClick(box.viewport(), Qt::LeftButton, modifiers, box.visualItemRect(box.item(row)).center());
        QCOMPARE(SelectedRow(box), row);
        QCOMPARE(box.currentRow(), row);
    }

    // A list that shows more room than its entries fill: a click in the empty space below the last one.
    void clickBelowTheLastEntryKeepsTheSelection_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("click") << Qt::KeyboardModifiers();
        QTest::newRow("ctrl-click") << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    void clickBelowTheLastEntryKeepsTheSelection() {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        // The samplerate list is short and its last entry, row 4, is the default, so the click
        // lands just below the selected entry.
        QListWidget& box = focusedList(2);

        clickBelowTheLastEntry(box, modifiers);

        QCOMPARE(SelectedRow(box), 4);
        QCOMPARE(box.currentRow(), 4);
        EncodingState read;
        panel_->readSelections(read);
        QCOMPARE(read.SamplerateIndex, 4);
    }

    // What an assistive tool selects is what the list shows selected and current, and what the runners read.
    void assistiveToolsMoveTheSelection_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("way");
        // The row acted on, while "selected" is the row expected afterwards. Toggling or
        // unselecting the selected row has to leave it selected, so 4 stays 4 and 15 stays 15.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("selected");
        QTest::newRow("toggle another entry") << 1 << "toggle" << 7 << 7;
        QTest::newRow("toggle the selected entry") << 2 << "toggle" << 4 << 4;
        QTest::newRow("select another row") << 2 << "select row" << 2 << 2;
        QTest::newRow("select the selected row") << 1 << "select row" << 15 << 15;
        QTest::newRow("unselect the selected row") << 1 << "unselect row" << 15 << 15;
    }
    void assistiveToolsMoveTheSelection() {
        QFETCH(int, list);
        QFETCH(QString, way);
        QFETCH(int, row);
        QFETCH(int, selected);
        // The panel is only opened and no list is given the focus, since a request through the
        // accessible interfaces does not come from the keyboard.
        openPanel();
        QListWidget& box = *(list == 1 ? panel_->bitrateList() : panel_->samplerateList());

        selectThroughAccessibility(box, way, row);

        QCOMPARE(SelectedRow(box), selected);
        QCOMPARE(box.currentRow(), selected);
        // The list has room for about two entries, so moving from row 15 to row 7 also has to
        // scroll the new entry into view.
        QVERIFY(showsWhole(box, selected));
        EncodingState read;
        panel_->readSelections(read);
        QCOMPARE(list == 1 ? read.BitrateIndex : read.SamplerateIndex, selected);
    }

    void readSelectionsGivesBothLists() {
        // The panel stays hidden here, so reading does not depend on its being open. The two rows
        // differ, so lists read the wrong way round would be noticed.
        panel_->bitrateList()->setCurrentRow(3);
        panel_->samplerateList()->setCurrentRow(1);
        EncodingState read;
        panel_->readSelections(read);
        QCOMPARE(read.BitrateIndex, 3);
        QCOMPARE(read.SamplerateIndex, 1);
    }

    void opensOverTheOptionsTab_data() {
        QTest::addColumn<QPoint>("mainTwips");
        QTest::newRow("main window at its first place") << QPoint(1050, 1410);
        // The panel follows the main window without being corrected for the screen's edges: -3000
        // + 6000 and -1500 + 3720 put it at 3000, 2220 twips.
        QTest::newRow("main window partly off the screen") << QPoint(-3000, -1500);
    }
    void opensOverTheOptionsTab() {
        QFETCH(QPoint, mainTwips);
        main_->move(ToPixels(mainTwips.x()), ToPixels(mainTwips.y()));
        openPanel();
        QVERIFY(panel_->isVisible());
        QCOMPARE(panel_->pos(), QPoint(ToPixels(mainTwips.x() + 6000), ToPixels(mainTwips.y() + 3720)));
    }

    void openingWhileShownPlacesItAgainInFront() {
        openPanel();
        // Moved while the panel is open, so that the second opening has a new place to go to.
        main_->move(main_->pos() + QPoint(30, 20));
        openPanel();
        QCOMPARE(panel_->pos(), main_->pos() + QPoint(ToPixels(6000), ToPixels(3720)));
        // Hidden windows count too, so a second panel would be found even if it were not shown.
        int panels = 0;
        for (const QWidget* window : QApplication::topLevelWidgets())
            panels += window->objectName() == QStringLiteral("Options");
        QCOMPARE(panels, 1);
    }

    // Every way of hiding keeps the panel with its entries, selections and last place, ready for the next opening.
    void hidingKeepsEverything_data() {
        // "Image1" is also the object name of the title strip, which is looked up by it below.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("shown");
        QTest::newRow("title strip click") << "Image1" << true;
        QTest::newRow("hidePanel") << "hidePanel" << true;
        QTest::newRow("hidePanel while hidden") << "hidePanel" << false;
        QTest::newRow("close request from the window system") << "close" << true;
    }
    void hidingKeepsEverything() {
        QFETCH(QString, way);
        QFETCH(bool, shown);
        if (shown)
            openPanel();
        const QPoint place = panel_->pos();
        panel_->bitrateList()->setCurrentRow(7);
        panel_->samplerateList()->setCurrentRow(2);
        // Turns null if the panel is deleted behind the owning pointer's back.
        QPointer<OptionsPanel> panel = panel_.get();

        // For the close request, close() gives false when the window turns the request down: the
        // panel hides itself instead of closing. The native window behind windowHandle() exists
        // only once the panel has been shown, so this way needs an opened panel.
        if (way == QStringLiteral("Image1"))
            QTest::mouseClick(panel_->findChild<Picture*>(way), Qt::LeftButton);
        else if (way == QStringLiteral("close"))
            QVERIFY(!panel_->windowHandle()->close());
        else
            panel_->hidePanel();
        // Deletions put off with deleteLater() would otherwise wait for the event loop. Carrying
        // them out now lets the next check notice a panel that deletes itself on hiding.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY(panel);
        QVERIFY(panel_->isHidden());
        QCOMPARE(panel_->pos(), place);
        QCOMPARE(panel_->bitrateList()->count(), 20);
        QCOMPARE(panel_->samplerateList()->count(), 5);
        QCOMPARE(SelectedRow(*panel_->bitrateList()), 7);
        QCOMPARE(SelectedRow(*panel_->samplerateList()), 2);
        // Opening again must not put the default row 15 back.
        openPanel();
        QCOMPARE(SelectedRow(*panel_->bitrateList()), 7);
    }
};

VANTREL_QTEST_MAIN(OptionsPanelTest)
#include "OptionsPanelTest.moc"
