// The Options panel and the About box wired into the main window over fake services: where the panel opens, what
// hides it, that its selections reach the encoders' command lines, and that the About box stands on its own.

#include "Form1Fixture.h"
#include "ListChoices.h"

#include <ui/AboutBox.h>
#include <ui/OptionsPanel.h>
#include <ui/Picture.h>
#include <ui/Twips.h>

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QtTest>
#include <QtTestMain.h>

#include <memory>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// The panel's top left corner as seen from the main window's, in pixels. With the main window at
// 1050, 1410 twips the panel belongs at 7050, 5130. The offset is converted apart from the
// window's own place, so the comparisons need both conversions to add up to the same pixel.
constexpr QPoint TabOffset(ToPixels(6000), ToPixels(3720));

int windowsNamed(const QString& name) {
    // Counts visible top-level widgets only, so a hidden second window of the same name goes
    // unnoticed here.
    int windows = 0;
    for (const QWidget* window : QApplication::topLevelWidgets())
        windows += window->objectName() == name && window->isVisible();
    return windows;
}

// As the user picks an entry: a click on it.
void pick(QListWidget& list, int row) {
    // The click goes to viewport coordinates, and the centre of an entry that is scrolled out of
    // view lies outside the viewport. Without this step the click would miss the entry.
    list.scrollToItem(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
}

} // namespace

// Each test drives the main window with synthetic mouse events and then looks at window places, at
// the lists, or at the command lines that the fake process service recorded instead of launching
// anything.
class OptionsInMainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Form1Fixture> fixture_;

    // Both references are good only between init() and cleanup(), since the fixture owns the main
    // window.
    Form1& form() { return fixture_->form; }
    OptionsPanel& panel() { return form().options(); }

    // One list of arguments per started process, in starting order, with the program first.
    // Converting to Qt's types lets a test compare all launches in one step, so a launch too many
    // fails as well as a wrong argument.
    QList<QStringList> startedCommandLines() const {
        QList<QStringList> started;
        for (const std::vector<std::string>& argv : fixture_->fakes.processes.started) {
            started.append(QStringList());
            for (const std::string& argument : argv)
                started.back() << QString::fromStdString(argument);
        }
        return started;
    }

    // Activation is up to the window system and arrives later, so both ends of the click are
    // waited for. On return the panel is shown and active.
    void clickTab() {
        form().activateWindow();
        QTRY_VERIFY(form().isActiveWindow());
        QTest::mouseClick(form().picture("Image9"), Qt::LeftButton);
        QTRY_VERIFY(panel().isActiveWindow());
    }

    // The hiding steps of the main window and of the panel's own title strip.
    void hideBy(const QString& way) {
        // Anything other than "drag" and "minimize" falls through to a click on the title strip,
        // so a mistyped way is not noticed. The drag moves the main window 450 twips right and 300
        // up.
        if (way == QStringLiteral("drag"))
            form().DragStep(1, 450, -300);
        else if (way == QStringLiteral("minimize"))
            QTest::mouseClick(form().picture("MinButt"), Qt::LeftButton);
        else
            QTest::mouseClick(panel().findChild<Picture*>("Image1"), Qt::LeftButton);
    }

private slots:
    // Runs before every data row too, so no pick, window place or recorded launch carries over
    // from one row to the next.
    void init() {
        fixture_ = std::make_unique<Form1Fixture>();
        fixture_->installEncoders();
        QVERIFY(fixture_->open());
    }
    // windowsNamed() looks through all windows of the application, so the old ones have to be gone
    // before the next fixture opens its own.
    void cleanup() { fixture_.reset(); }

    void tabOpensThePanelOverIt_data() {
        // A null point stands for no drag, and the panel is then opened just once.
        QTest::addColumn<QPoint>("dragTwips");
        QTest::newRow("main window at its first place") << QPoint();
        QTest::newRow("after a drag down and right") << QPoint(1200, 600);
        QTest::newRow("after a drag up and left") << QPoint(-900, -450);
    }
    void tabOpensThePanelOverIt() {
        QFETCH(QPoint, dragTwips);
        clickTab();
        if (!dragTwips.isNull()) {
            form().DragStep(1, dragTwips.x(), dragTwips.y());
            QVERIFY(panel().isHidden());
            clickTab();
        }
        // The sum is taken in twips and converted afterwards: a drag by 1200, 600 ends at 2250,
        // 2010 twips, and one by -900, -450 at 150, 960.
        QCOMPARE(form().pos(), QPoint(ToPixels(1050 + dragTwips.x()), ToPixels(1410 + dragTwips.y())));
        QCOMPARE(panel().pos(), form().pos() + TabOffset);
        QCOMPARE(windowsNamed(QStringLiteral("Options")), 1);
    }

    // Every way of hiding keeps the picks; the next click on the tab shows them at the main window's new place.
    void hidingKeepsThePicks_data() {
        QTest::addColumn<QString>("way");
        // False hides the panel by its title strip beforehand, so that the main window's step
        // meets a panel already hidden. The title strip has no such row, as it is hidden along
        // with the panel.
        QTest::addColumn<bool>("shown");
        QTest::newRow("drag") << "drag" << true;
        QTest::newRow("minimize") << "minimize" << true;
        QTest::newRow("title strip") << "title strip" << true;
        QTest::newRow("drag with the panel hidden") << "drag" << false;
        QTest::newRow("minimize with the panel hidden") << "minimize" << false;
    }
    void hidingKeepsThePicks() {
        QFETCH(QString, way);
        QFETCH(bool, shown);
        clickTab();
        // Rows 17 and 1 differ from the defaults 15 and 4, so a panel that fell back to its
        // defaults would be caught.
        pick(*panel().bitrateList(), 17);
        pick(*panel().samplerateList(), 1);
        if (!shown)
            QTest::mouseClick(panel().findChild<Picture*>("Image1"), Qt::LeftButton);

        hideBy(way);
        QVERIFY(panel().isHidden());
        // Only minimizing gets here. Restoring the main window must not bring the panel back by
        // itself; that takes a click on the tab.
        if (form().isMinimized()) {
            form().showNormal();
            QTRY_VERIFY(!form().isMinimized());
            QVERIFY(panel().isHidden());
        }

        clickTab();
        QCOMPARE(panel().pos(), form().pos() + TabOffset);
        QCOMPARE(panel().bitrateList()->currentRow(), 17);
        QCOMPARE(panel().samplerateList()->currentRow(), 1);
        // The current row and the selection are separate in Qt, so the current row alone would not
        // show a second entry left selected.
        QCOMPARE(panel().bitrateList()->selectedItems().size(), 1);
    }

    // The runners read the picks when Start is clicked, whether the panel is shown or hidden.
    void picksReachTheCommandLine_data() {
        // Row 19 becomes 160000 for L3ENC but -B80 for TOMPG, which gets half the figure and no
        // samplerate at all. Rows 15 and 4 are the defaults, so most rows change one list and
        // leave the other as it was.
        QTest::addColumn<bool>("tompg");
        QTest::addColumn<int>("bitrateRow");
        QTest::addColumn<int>("samplerateRow");
        QTest::addColumn<QString>("hiddenBy");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("L3ENC bitrate, panel shown")
            << false << 17 << 4 << "" << QStringList{"-br", "144000", "-sr", "44100"};
        QTest::newRow("L3ENC bitrate, hidden by its title strip")
            << false << 19 << 4 << "title strip" << QStringList{"-br", "160000", "-sr", "44100"};
        QTest::newRow("L3ENC samplerate, panel shown")
            << false << 15 << 2 << "" << QStringList{"-br", "128000", "-sr", "22000"};
        QTest::newRow("L3ENC samplerate, hidden by a drag")
            << false << 15 << 0 << "drag" << QStringList{"-br", "128000", "-sr", "8000"};
        QTest::newRow("TOMPG bitrate, panel shown") << true << 11 << 4 << "" << QStringList{"-B48"};
        QTest::newRow("TOMPG bitrate, hidden by its title strip")
            << true << 19 << 4 << "title strip" << QStringList{"-B80"};
    }
    void picksReachTheCommandLine() {
        QFETCH(bool, tompg);
        QFETCH(int, bitrateRow);
        QFETCH(int, samplerateRow);
        QFETCH(QString, hiddenBy);
        QFETCH(QStringList, options);
        form().text1()->setText(QStringLiteral("/wav/song.wav"));
        form().text2()->setText(QStringLiteral("/wav/song.mp3"));
        // L3ENC is the choice without this click.
        if (tompg)
            QTest::mouseClick(form().option2(), Qt::LeftButton);
        clickTab();
        pick(*panel().bitrateList(), bitrateRow);
        pick(*panel().samplerateList(), samplerateRow);
        if (!hiddenBy.isEmpty())
            hideBy(hiddenBy);
        // Makes sure that the row tests the state it names before Start is clicked.
        QCOMPARE(panel().isVisible(), hiddenBy.isEmpty());

        QTest::mouseClick(form().picture("Image15"), Qt::LeftButton);
        QTRY_VERIFY(!form().startPending());

        const QString encoder = tompg ? QStringLiteral("/enc/tompg") : QStringLiteral("/enc/l3enc");
        QCOMPARE(startedCommandLines(),
                 QList<QStringList>{QStringList({encoder, "/wav/song.wav", "/wav/song.mp3"}) + options});
    }

    // However an entry is chosen, the list shows it selected and Start uses it: a click in the empty space below the
    // last entry chooses nothing, and an assistive tool chooses through the lists' accessible interfaces.
    void otherWaysOfChoosingReachTheCommandLine_data() {
        QTest::addColumn<QString>("way");
        // The texts must match the entries exactly, including the space that pads a bitrate. The
        // click below the last entry expects the default texts, since it should change nothing.
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<QString>("samplerate");
        QTest::newRow("click below the last entry") << "click below"
                                                    << " 128"
                                                    << "44100";
        QTest::newRow("assistive tool's toggle") << "toggle"
                                                 << " 64"
                                                 << "22000";
        QTest::newRow("assistive tool's row selection") << "select row"
                                                        << " 96"
                                                        << "11500";
    }
    void otherWaysOfChoosingReachTheCommandLine() {
        QFETCH(QString, way);
        QFETCH(QString, bitrate);
        QFETCH(QString, samplerate);
        form().text1()->setText(QStringLiteral("/wav/song.wav"));
        form().text2()->setText(QStringLiteral("/wav/song.mp3"));
        clickTab();
        for (QListWidget* list : {panel().bitrateList(), panel().samplerateList()}) {
            const QString& entry = list == panel().bitrateList() ? bitrate : samplerate;
            // For a text that is not in the list, value(0) gives a null item and row() gives -1,
            // so the next check fails cleanly.
            const int row = list->row(list->findItems(entry, Qt::MatchExactly).value(0));
            QVERIFY(row >= 0);
            if (way == QStringLiteral("click below"))
                clickBelowTheLastEntry(*list);
            else
                selectThroughAccessibility(*list, way, row);
            QCOMPARE(list->selectedItems().size(), 1);
            QCOMPARE(list->selectedItems().front()->text(), entry);
            QCOMPARE(list->currentRow(), row);
        }

        QTest::mouseClick(form().picture("Image15"), Qt::LeftButton);
        QTRY_VERIFY(!form().startPending());

        // The bitrate is rebuilt from the entry's text: " 64" is trimmed, read as 64 and passed as
        // "64000". The samplerate is passed just as it is listed.
        const QStringList options{"-br", QString::number(bitrate.trimmed().toInt() * 1000), "-sr", samplerate};
        QCOMPARE(startedCommandLines(),
                 QList<QStringList>{QStringList({"/enc/l3enc", "/wav/song.wav", "/wav/song.mp3"}) + options});
    }

    // The second click has to find the box that the first one opened, not add another.
    void logoOpensOneAboutBox() {
        QTest::mouseClick(form().picture("Image1"), Qt::LeftButton);
        QTest::mouseClick(form().picture("Image1"), Qt::LeftButton);
        QVERIFY(form().aboutBox());
        QCOMPARE(windowsNamed(QStringLiteral("About")), 1);
        QCOMPARE(form().aboutBox()->pos(), QPoint(ToPixels(4200), ToPixels(4680)));
    }

    void dragAndMinimizeLeaveTheAboutBoxAlone_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("drag") << "drag";
        QTest::newRow("minimize") << "minimize";
    }
    void dragAndMinimizeLeaveTheAboutBoxAlone() {
        QFETCH(QString, way);
        QTest::mouseClick(form().picture("Image1"), Qt::LeftButton);
        // Turns null if the box is deleted, which a plain pointer would not show.
        QPointer<AboutBox> box = form().aboutBox();
        // Moved away from its opening place, so that being put back there would also be noticed.
        box->move(520, 60);
        hideBy(way);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY(!box->isMinimized());
        QCOMPARE(box->pos(), QPoint(520, 60));
    }
};

// The test class is declared in a source file, so the code that moc generates for it has to be
// included here, after the class.
VANTREL_QTEST_MAIN(OptionsInMainWindowTest)
#include "OptionsMainWindowTest.moc"
