// The main window as built: its controls, their places, stacking and focus, and the encoder choice at start-up.

#include "Form1Fixture.h"

#include <core/Tables.h>
#include <ui/ControlPlaces.h>
#include <ui/Picture.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QtTest>
#include <QtTestMain.h>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Starts from the application's current font and changes only the size. Setting it again after a
// test with larger letters therefore brings back 6 points in the same family.
QFont SmallFont() {
    QFont font = QApplication::font();
    font.setPointSize(6);
    return font;
}

} // namespace

// Tests of the places and the stacking call Load() alone, while those that need focus, keys or a
// shown window call open(). Settings are put into the fakes before either call, since the start-up
// reads them.
class Form1ControlsTest : public Form1TestCase {
    Q_OBJECT

private slots:
    // The places in the table were measured for an 8-point dialog font; in a font that small every control stands
    // exactly there.
    void initTestCase() { QApplication::setFont(SmallFont()); }

    // The row's name is also the control's object name, by which controls() finds it. The
    // rectangles are left, top, width and height in pixels, relative to the window.
    void controls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("pixels");
        QTest::addColumn<QString>("accessibleName");

        // A control listed without an accessible name must really have an empty one, since
        // controls() compares that column for every row.
        auto row = [](const char* name, const char* kind, QRect pixels, const char* accessible = "") {
            QTest::newRow(name) << QString::fromLatin1(kind) << pixels << QString::fromLatin1(accessible);
        };
        row("Image1", "vantrel::Picture", {8, 8, 255, 67}, "About");
        row("Label1", "QLabel", {272, 32, 97, 33});
        row("Image2", "vantrel::DragStrip", {264, 0, 160, 24});
        row("MinButt", "vantrel::Picture", {361, 13, 20, 7}, "Minimize");
        row("CloseButt", "vantrel::Picture", {396, 3, 24, 17}, "Close");
        // This bar is 458 pixels high in a window of 431, and Image5 is 432 wide in a window of
        // 424: the window's edges cut both off, and their full sizes are intended here.
        row("Image8", "vantrel::Picture", {400, 0, 24, 458});
        row("Image3", "vantrel::Picture", {16, 96, 121, 39}, "Choose input file");
        row("Text1", "QLineEdit", {64, 136, 289, 19}, "Input file");
        row("Command1", "QPushButton", {360, 136, 17, 17}, "Choose input file");
        row("Image16", "vantrel::PictureButton", {256, 160, 101, 40}, "Play");
        row("Image4", "vantrel::Picture", {16, 184, 169, 49}, "Choose output file");
        row("Text2", "QLineEdit", {64, 224, 289, 19}, "Output file");
        row("Command2", "QPushButton", {360, 224, 17, 17}, "Choose output file");
        row("Image9", "vantrel::Picture", {400, 248, 24, 102}, "Options");
        row("Option1", "QRadioButton", {128, 360, 145, 17});
        row("Option2", "QRadioButton", {280, 360, 115, 17});
        row("Image5", "vantrel::Picture", {0, 384, 432, 48});
        row("Image14", "vantrel::PictureButton", {59, 388, 115, 44}, "Quit");
        row("Image15", "vantrel::PictureButton", {173, 389, 227, 42}, "Start");
        // From here on the tops are 472 or more, below the window's lower edge at 431. These
        // pictures only hold the looks of the buttons; window() checks that they stay hidden.
        row("Image6", "vantrel::Picture", {0, 472, 101, 40});
        row("Image7", "vantrel::Picture", {0, 512, 101, 40});
        row("Image10", "vantrel::Picture", {104, 472, 115, 44});
        row("Image11", "vantrel::Picture", {104, 520, 115, 44});
        row("Image12", "vantrel::Picture", {224, 472, 227, 42});
        row("Image13", "vantrel::Picture", {224, 520, 227, 42});
    }

    void controls() {
        QFETCH(QString, kind);
        QFETCH(QRect, pixels);
        QFETCH(QString, accessibleName);
        form().Load();

        const auto* control = form().findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(control);
        // The meta-object names the actual class, so a plain Picture in the place of a
        // PictureButton fails, which findChild<QWidget*> alone would not notice.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        QCOMPARE(control->geometry(), pixels);
        QCOMPARE(control->accessibleName(), accessibleName);
        // The cast also matches classes derived from Picture, such as PictureButton. The size is
        // taken in device-independent pixels, so an image with more pixels for a dense screen
        // still has to fill its control exactly.
        if (const auto* picture = qobject_cast<const Picture*>(control))
            QCOMPARE(picture->picture().deviceIndependentSize().toSize(), pixels.size());
    }

    void encoderChoiceShowsWholeCaptions_data() {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("small font") << SmallFont().pointSize();
        QTest::newRow("9 point") << 9;
        QTest::newRow("11 point") << 11;
    }

    void encoderChoiceShowsWholeCaptions() {
        QFETCH(int, pointSize);
        QFont font = QApplication::font();
        font.setPointSize(pointSize);
        QApplication::setFont(font);
        // A failing check returns from the function at once, so the font is put back by a guard.
        // Otherwise the tests after this one would measure places with the larger font.
        const auto restore = qScopeGuard([] { QApplication::setFont(SmallFont()); });
        // The window is built anew so that its controls are laid out with the new font; the
        // earlier one was made with the small font.
        fixture_ = std::make_unique<Form1Fixture>();
        const QRect option1 = form().option1()->geometry();
        const QRect option2 = form().option2()->geometry();

        const QRect designed1(128, 360, 145, 17);
        const QRect designed2(280, 360, 115, 17);
        // How wide a caption is depends on the fonts installed, not just on the point size. The
        // expected layout is therefore chosen by the measured widths: if both captions fit, the
        // places must be exactly the designed ones.
        if (form().option1()->sizeHint().width() <= designed1.width() &&
            form().option2()->sizeHint().width() <= designed2.width()) {
            QCOMPARE(option1, designed1);
            QCOMPARE(option2, designed2);
            return;
        }
        QVERIFY(option1.width() >= form().option1()->sizeHint().width());
        QVERIFY(option2.width() >= form().option2()->sizeHint().width());
        // Room is gained to the left: the right edge of Option2 and the gap between the two stay
        // fixed. QRect::right() is left + width - 1, so the edge is 394 and the gap 280 - 272 = 8.
        // If Option2 needs 125 pixels, it starts at 270 and Option1 ends at 262.
        QCOMPARE(option2.right(), designed2.right());
        QCOMPARE(option2.left() - option1.right(), designed2.left() - designed1.right());
        // Growing to the left must not push the first choice out of the window.
        QVERIFY(option1.left() >= 0);
        for (const QRect& option : {option1, option2}) {
            QCOMPARE(option.top(), designed1.top());
            QCOMPARE(option.height(), designed1.height());
        }
    }

    void window() {
        QVERIFY(fixture_->open());
        QCOMPARE(form().windowTitle(), QStringLiteral("Vantrel"));
        QCOMPARE(form().windowType(), Qt::Window);
        QVERIFY(form().windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(form().geometry(), QRect(70, 94, 424, 431));
        // Equal minimum and maximum sizes keep the user from resizing the window, whose controls
        // have fixed places.
        QCOMPARE(form().minimumSize(), form().maximumSize());
        QVERIFY(!form().windowIcon().isNull());
        // No control covers (200, 300), so this pixel shows the window's own background.
        QCOMPARE(form().grab().toImage().pixelColor(200, 300), QColor(Qt::white));
        for (const char* storage : {"Image6", "Image7", "Image10", "Image11", "Image12", "Image13"}) {
            const Picture* picture = form().picture(storage);
            QVERIFY2(!picture->isVisible(), storage);
            QVERIFY2(!form().rect().intersects(picture->geometry()), storage);
        }
    }

    // The project's version as major.minor, above the copyright.
    void versionNotice() {
        form().Load();
        // Sections 0 to 1 are the first two parts between dots: "1.4.2" would become "1.4".
        const QString version = QStringLiteral(VANTREL_VERSION).section(QLatin1Char('.'), 0, 1);
        QCOMPARE(form().findChild<QLabel*>("Label1")->text(),
                 QStringLiteral("Version %1\n(c) 2026 Orlund").arg(version));
    }

    void stacking_data() {
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QPoint>("probe"); // a pixel where both lie and nothing else above them
        QTest::newRow("Quit over the bottom strip") << "Image14"
                                                    << "Image5" << QPoint(100, 410);
        QTest::newRow("Start over the bottom strip") << "Image15"
                                                     << "Image5" << QPoint(300, 410);
        QTest::newRow("minimize mark over the drag strip") << "MinButt"
                                                           << "Image2" << QPoint(370, 16);
        // The point at x = 398 is on the close mark but left of the right bar, which starts at
        // 400, so this row tests the mark against the drag strip alone. The next row moves to x =
        // 410, where the bar lies as well.
        QTest::newRow("close mark over the drag strip") << "CloseButt"
                                                        << "Image2" << QPoint(398, 10);
        QTest::newRow("close mark over the right bar") << "CloseButt"
                                                       << "Image8" << QPoint(410, 10);
        QTest::newRow("Options tab over the right bar") << "Image9"
                                                        << "Image8" << QPoint(410, 300);
        // The close mark ends at x = 419 and y = 19, so (422, 22) is past it and leaves the strip
        // as the topmost control.
        QTest::newRow("drag strip over the right bar") << "Image2"
                                                       << "Image8" << QPoint(422, 22);
        QTest::newRow("output path over its caption") << "Text2"
                                                      << "Image4" << QPoint(100, 230);
    }

    void stacking() {
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QFETCH(QPoint, probe);
        form().Load();
        // Both controls must contain the point. If one is moved away from it, the row fails here
        // instead of passing without any overlap to test.
        QVERIFY(form().findChild<QWidget*>(upper)->geometry().contains(probe));
        QVERIFY(form().findChild<QWidget*>(lower)->geometry().contains(probe));
        QCOMPARE(form().childAt(probe)->objectName(), upper);
    }

    void focusOrder_data() {
        QTest::addColumn<QString>("storedEncoder");
        QTest::addColumn<QStringList>("tabStops");
        // Five stops go once round the window and end at Text1, where the focus began. Of the two
        // encoder choices only the checked one takes the Tab key, so the stored encoder decides
        // which name appears.
        QTest::newRow("L3ENC chosen") << "" << QStringList{"Text2", "Option1", "Command1", "Command2", "Text1"};
        QTest::newRow("TOMPG chosen") << "TOMPG" << QStringList{"Text2", "Option2", "Command1", "Command2", "Text1"};
    }

    void focusOrder() {
        QFETCH(QString, storedEncoder);
        QFETCH(QStringList, tabStops);
        if (!storedEncoder.isEmpty())
            fakes().settings.stored["DefaultEncoder"] = Stored(storedEncoder.toStdString());
        QVERIFY(fixture_->open());
        // Until the window is active, QApplication::focusWidget() may be null, and the loop below
        // calls through it.
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        QCOMPARE(QApplication::focusWidget(), form().text1());
        QStringList visited;
        for (qsizetype step = 0; step < tabStops.size(); ++step) {
            // Each key goes to the control that has the focus by now, so the walk follows the real
            // chain instead of sending all keys to the first field.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, tabStops);
    }

    // An arrow key moves the check mark and the focus together. Were only one of them to move, the
    // next Tab or arrow would start from the wrong choice.
    void arrowsMoveTheEncoderChoice() {
        QVERIFY(fixture_->open());
        form().option1()->setFocus();
        QTest::keyClick(form().option1(), Qt::Key_Right);
        QVERIFY(form().option2()->isChecked());
        QCOMPARE(QApplication::focusWidget(), form().option2());
        QTest::keyClick(form().option2(), Qt::Key_Left);
        QVERIFY(form().option1()->isChecked());
        QCOMPARE(QApplication::focusWidget(), form().option1());
    }

    void enterAndEscapeDoNothing_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        for (const char* focus : {"Text1", "Text2", "Command1", "Command2"}) {
            QTest::addRow("Enter in %s", focus) << focus << int(Qt::Key_Return);
            QTest::addRow("Escape in %s", focus) << focus << int(Qt::Key_Escape);
        }
    }

    // Enter must not press a focused button or open a dialog from a text field, and Escape must
    // not close the window as it would close a dialog.
    void enterAndEscapeDoNothing() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QVERIFY(fixture_->open());
        auto* control = form().findChild<QWidget*>(focus);
        control->setFocus();
        QTest::keyClick(control, Qt::Key(key));
        QVERIFY(fakes().chooser.calls.empty());
        QCOMPARE(fixture_->programEnd.ends, 0);
        QVERIFY(form().isVisible());
    }

    void storedEncoderSetsTheChoice_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("nothing stored") << ""
                                        << "Option1";
        QTest::newRow("L3ENC") << "L3ENC"
                               << "Option1";
        QTest::newRow("TOMPG") << "TOMPG"
                               << "Option2";
    }

    void storedEncoderSetsTheChoice() {
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        // An empty column means that no value is stored at all, which differs from storing an
        // empty string.
        if (!stored.isEmpty())
            fakes().settings.stored["DefaultEncoder"] = Stored(stored.toStdString());
        // The first choice is checked even before Load() reads the settings, so a missing value
        // needs no handling of its own to leave one encoder chosen.
        QVERIFY(form().option1()->isChecked());
        form().Load();
        QVERIFY(form().findChild<QRadioButton*>(chosen)->isChecked());
        // The two flags add up as 0 or 1, so the sum of 1 rules out both none and two being
        // checked.
        QCOMPARE(form().option1()->isChecked() + form().option2()->isChecked(), 1);
    }

    // Another copy holding the settings past the wait: said at start-up, and the window goes on with its defaults.
    void lockedSettingsAreReportedAndTheDefaultsKept() {
        fakes().settings.locked = "/home/u/.config/vantrel/registry.sqlite3";
        QVERIFY(fixture_->open());
        // Comparing the whole list asks for exactly one message, with the path of the locked file
        // in it.
        QCOMPARE(fakes().reporter.lines,
                 std::vector<std::string>{"Cannot read the settings: they are locked by another Vantrel "
                                          "(/home/u/.config/vantrel/registry.sqlite3)."});
        QVERIFY(form().option1()->isChecked());
        QCOMPARE(form().state().BitrateIndex, DefaultBitrateIndex);
    }

    // A misspelt name in a window's code must stop it plainly, not place a control from whatever lies past the table.
    void controlTableRefusesAnUnknownName() {
        // The table's numbers are fifteen to a pixel: 960 / 15 = 64, 2040 / 15 = 136, 4335 / 15 =
        // 289 and 285 / 15 = 19, the place of Text1 in controls_data().
        constexpr ControlPlace Table[] = {{"Text1", 960, 2040, 4335, 285}};
        QCOMPARE(PlaceOf(Table, "Text1").pixels(), QRect(64, 136, 289, 19));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, PlaceOf(Table, "Text9"));
    }
};

// As the class stands in a source file, moc's code for it must be included below, after the full
// declaration, or the program does not link.
VANTREL_QTEST_MAIN(Form1ControlsTest)
#include "Form1ControlsTest.moc"
