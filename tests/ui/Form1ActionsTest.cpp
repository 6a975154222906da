// The main window at work: the picture buttons' looks and clicks, dragging, minimizing, the end of the program,
// Start, the file choices and Play.

// Mouse events go through the window, so Qt itself picks their receiver: a release away from a pressed picture
// reaches that picture only through the pointer grab, as it does on screen.
#define QTEST_QPA_MOUSE_HANDLING

#include "Form1Fixture.h"

#include <ui/AboutBox.h>
#include <ui/DragStrip.h>
#include <ui/OptionsPanel.h>
#include <ui/Picture.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>
#include <QtTestMain.h>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Turns a started command line into the type of the argv column, so that one QCOMPARE checks the
// program, the number of arguments and their order.
QStringList ToQt(const std::vector<std::string>& strings) {
    QStringList list;
    for (const std::string& text : strings)
        list << QString::fromStdString(text);
    return list;
}

// Lays the filters out as description, pattern, description, pattern, so two filters give four
// strings and a swapped pair or a changed order fails the comparison.
QStringList Flatten(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const FileFilter& filter : filters)
        list << QString::fromStdString(filter.description) << QString::fromStdString(filter.pattern);
    return list;
}

// Reads state as a bit set: 1 is left, 2 right, 4 middle. So 3 is left and right together, 5 is
// left and middle, and 0 leaves the set empty.
Qt::MouseButtons ButtonsOf(int state) {
    Qt::MouseButtons buttons;
    buttons.setFlag(Qt::LeftButton, state & 1);
    buttons.setFlag(Qt::RightButton, state & 2);
    buttons.setFlag(Qt::MiddleButton, state & 4);
    return buttons;
}

} // namespace

// Qt Test runs each private slot as a test, once for each row that the slot of the same name
// ending in _data adds. The tests act on form() and then read what the fakes recorded. They
// compare absolute counts, such as one started process or one end of the program, so they rely on
// records that are empty when a row begins.
class Form1ActionsTest : public Form1TestCase {
    Q_OBJECT

private slots:
    void looks_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("released");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<Qt::MouseButton>("mouseButton");
        const struct {
            const char* role;
            const char* button;
            const char* released;
            const char* pressed;
        } buttons[] = {{"Quit", "Image14", "Image10", "Image11"},
                       {"Start", "Image15", "Image12", "Image13"},
                       {"Play", "Image16", "Image6", "Image7"}};
        // Crossed with the three pictures above, this gives nine rows. Right and middle are
        // included because they change the look as left does, but must not click.
        const std::pair<const char*, Qt::MouseButton> mouseButtons[] = {
            {"left", Qt::LeftButton}, {"right", Qt::RightButton}, {"middle", Qt::MiddleButton}};
        for (const auto& b : buttons)
            for (const auto& [name, mouseButton] : mouseButtons)
                QTest::addRow("%s, %s button", b.role, name) << b.button << b.released << b.pressed << mouseButton;
    }

    void looks() {
        QFETCH(QString, button);
        QFETCH(QString, released);
        QFETCH(QString, pressed);
        QFETCH(Qt::MouseButton, mouseButton);
        QVERIFY(fixture_->open());
        Picture* picture = form().findChild<Picture*>(button);
        // The images are compared by cacheKey(), which copies of one image share. Equal keys
        // therefore mean that the button shows the very image held by the storage picture, not
        // merely one that looks the same.
        const qint64 releasedLook = form().findChild<Picture*>(released)->picture().cacheKey();
        const qint64 pressedLook = form().findChild<Picture*>(pressed)->picture().cacheKey();
        QCOMPARE(picture->picture().cacheKey(), releasedLook);
        // Records the look at the moment of the click. The released look must be back before
        // clicked is emitted, because a handler that opens a dialog or ends the program would
        // otherwise leave the picture pressed meanwhile.
        QList<qint64> lookAtClick;
        connect(picture, &QAbstractButton::clicked, this, [&] { lookAtClick << picture->picture().cacheKey(); });

        QTest::mousePress(picture, mouseButton);
        QCOMPARE(picture->picture().cacheKey(), pressedLook);
        QTest::mouseRelease(picture, mouseButton);
        QCOMPARE(picture->picture().cacheKey(), releasedLook);

        // The left button must give exactly one entry. For right and middle the list must stay
        // empty, although the look changed and came back above.
        QCOMPARE(lookAtClick, mouseButton == Qt::LeftButton ? QList<qint64>{releasedLook} : QList<qint64>{});
        // The storage pictures must keep their own images: a button that swapped images with them,
        // instead of showing theirs, would pass the checks above and fail here.
        QCOMPARE(form().findChild<Picture*>(released)->picture().cacheKey(), releasedLook);
        QCOMPARE(form().findChild<Picture*>(pressed)->picture().cacheKey(), pressedLook);
    }

    void releaseAwayFromThePicture_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QPoint>("release");
        // The points are relative to the window, which is 424 by 431 pixels: (200, 300) is inside
        // it and away from the three pictures, while (-40, 500) is outside, to the left and below.
        for (const char* button : {"Image14", "Image15", "Image16"}) {
            QTest::addRow("%s, released elsewhere on the window", button) << button << QPoint(200, 300);
            QTest::addRow("%s, released off the window", button) << button << QPoint(-40, 500);
        }
    }

    void releaseAwayFromThePicture() {
        QFETCH(QString, button);
        QFETCH(QPoint, release);
        // Encoders and an input path are set up so that a click let through by mistake has
        // something to work on. Without them an empty list of started processes would prove
        // little.
        fixture_->installEncoders();
        QVERIFY(fixture_->open());
        form().text1()->setText(QStringLiteral("/wav/song.wav"));
        Picture* picture = form().findChild<Picture*>(button);
        const qint64 releasedLook = picture->picture().cacheKey();
        QSignalSpy clicks(picture, &QAbstractButton::clicked);

        QTest::mousePress(picture, Qt::LeftButton);
        // Makes sure that the press took effect. Otherwise the comparison after the release would
        // hold even for a picture that never changed.
        QVERIFY(picture->picture().cacheKey() != releasedLook);
        QTest::mouseMove(&form(), release);
        QTest::mouseRelease(&form(), Qt::LeftButton, {}, release);

        QCOMPARE(picture->picture().cacheKey(), releasedLook);
        QCOMPARE(clicks.count(), 0);
        QVERIFY(fakes().processes.started.empty());
        QCOMPARE(fixture_->programEnd.ends, 0);
        QVERIFY(fixture_->sound.played.empty());
    }

    // Only the left button on its own drags, so the rows also cover no button, another button, and
    // left held together with a second one. Negative offsets put the pointer above or left of the
    // strip, as in a fast drag that has outrun the window.
    void drag_data() {
        QTest::addColumn<int>("buttonState");
        QTest::addColumn<QPoint>("pointer"); // relative to the strip's top-left corner, in pixels
        QTest::newRow("left, down and right") << 1 << QPoint(30, 10);
        QTest::newRow("left, up and left past the corner") << 1 << QPoint(-20, -12);
        QTest::newRow("left, right and up") << 1 << QPoint(45, -3);
        QTest::newRow("left, at the corner") << 1 << QPoint(0, 0);
        QTest::newRow("no button") << 0 << QPoint(30, 10);
        QTest::newRow("right") << 2 << QPoint(30, 10);
        QTest::newRow("left and right") << 3 << QPoint(30, 10);
        QTest::newRow("left and middle") << 5 << QPoint(-20, -12);
    }

    void drag() {
        QFETCH(int, buttonState);
        QFETCH(QPoint, pointer);
        QVERIFY(fixture_->open());
        form().options().openBeside(form());
        // The panel has to be open first, or its absence after the drag would show nothing.
        QVERIFY(form().options().isVisible());
        auto* strip = qobject_cast<DragStrip*>(form().picture("Image2"));
        const QPoint before = form().pos();
        // Taken before the event, since the strip moves with the window and the same local point
        // would afterwards map to another place on the screen.
        const QPoint global = strip->mapToGlobal(pointer);

        // In a move event the button that caused it is NoButton and the held ones are passed as a
        // set. The event goes straight to the strip, so no earlier press is needed to make the
        // buttons count as held.
        QMouseEvent move(QEvent::MouseMove, pointer, global, Qt::NoButton, ButtonsOf(buttonState), Qt::NoModifier);
        QApplication::sendEvent(strip, &move);

        // The strip's top-left corner goes to the pointer, wherever in the strip the pointer was:
        // at (30, 10) the window moves 30 right and 10 down. At (0, 0) the window stays where it
        // is, yet the Options panel must still close.
        if (buttonState == 1) {
            QCOMPARE(form().pos(), before + pointer);
            QCOMPARE(strip->mapToGlobal(QPoint(0, 0)), global);
            QVERIFY(!form().options().isVisible());
        } else {
            QCOMPARE(form().pos(), before);
            QVERIFY(form().options().isVisible());
        }
    }

    void minimize() {
        QVERIFY(fixture_->open());
        form().options().openBeside(form());
        QTest::mouseClick(form().picture("Image1"), Qt::LeftButton);
        QVERIFY(form().aboutBox());
        const QPoint before = form().pos();
        Picture* mark = form().picture("MinButt");

        // The mark lies on the drag strip; moving while pressing it must not drag.
        QTest::mousePress(mark, Qt::LeftButton);
        // The mark is 20 by 7 pixels with its centre at (9, 3), so the pointer goes to (11, 4).
        // That is a real movement, yet still inside the mark, so the release counts as a click.
        QTest::mouseMove(mark, mark->rect().center() + QPoint(2, 1));
        QTest::mouseRelease(mark, Qt::LeftButton, {}, mark->rect().center() + QPoint(2, 1));

        // Polled, because the window system may report a changed window state only after the click
        // has returned.
        QTRY_VERIFY(form().isMinimized());
        QVERIFY(!form().options().isVisible());
        QVERIFY(form().aboutBox()->isVisible());
        form().showNormal();
        QTRY_VERIFY(!form().isMinimized());
        // The position is compared after restoring: had the press and move reached the drag strip,
        // the window would come back elsewhere. The Options panel, closed by minimizing, must not
        // come back with the window.
        QCOMPARE(form().pos(), before);
        QVERIFY(!form().options().isVisible());
    }

    void terminate_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("tompg");
        QTest::addColumn<QString>("saved");
        // Three ways to end the program, each with both encoders, give six rows. All must save the
        // choice and end the program alike.
        for (const char* how : {"Quit picture", "close mark", "close request"}) {
            QTest::addRow("%s, L3ENC chosen", how) << how << false << "L3ENC";
            QTest::addRow("%s, TOMPG chosen", how) << how << true << "TOMPG";
        }
    }

    void terminate() {
        QFETCH(QString, how);
        QFETCH(bool, tompg);
        QFETCH(QString, saved);
        QVERIFY(fixture_->open());
        // Without a stored setting L3ENC is already chosen, so only the TOMPG rows need a click.
        if (tompg)
            QTest::mouseClick(form().option2(), Qt::LeftButton);
        // The Options panel and the About box are both opened, so that the end is tested with
        // other windows still on the screen.
        form().options().openBeside(form());
        QTest::mouseClick(form().picture("Image1"), Qt::LeftButton);

        if (how == QLatin1String("Quit picture"))
            QTest::mouseClick(form().picture("Image14"), Qt::LeftButton);
        else if (how == QLatin1String("close mark"))
            QTest::mouseClick(form().picture("CloseButt"), Qt::LeftButton);
        else
            form().close();

        // The end must come exactly once and the setting be written exactly once, whichever way
        // was taken. A picture's click that both closed the window and ended the program by itself
        // could count twice.
        QCOMPARE(fixture_->programEnd.ends, 1);
        QCOMPARE(fakes().settings.writes.size(), size_t(1));
        QCOMPARE(QString::fromStdString(fakes().settings.writes[0].first), QStringLiteral("DefaultEncoder"));
        QCOMPARE(QString::fromStdString(fakes().settings.writes[0].second), saved);
    }

    void startUsesTheShownFields_data() {
        QTest::addColumn<bool>("tompg");
        QTest::addColumn<int>("bitrateRow");
        // The whole command line is compared. A path with a space stays one argument, and
        // bitrateRow is a row of the list, not a rate: row 15 gives 128000 and row 19 gives
        // 160000. The TOMPG row leaves the list at 15 and expects -B64 in place of the -br and -sr
        // pairs.
        QTest::addColumn<QStringList>("argv");
        QTest::newRow("L3ENC, default bitrate")
            << false << 15
            << QStringList{"/enc/l3enc", "/wav/my song.wav", "/out/x.mp3", "-br", "128000", "-sr", "44100"};
        QTest::newRow("L3ENC, bitrate picked in the panel")
            << false << 19
            << QStringList{"/enc/l3enc", "/wav/my song.wav", "/out/x.mp3", "-br", "160000", "-sr", "44100"};
        QTest::newRow("TOMPG") << true << 15 << QStringList{"/enc/tompg", "/wav/my song.wav", "/out/x.mp3", "-B64"};
    }

    void startUsesTheShownFields() {
        QFETCH(bool, tompg);
        QFETCH(int, bitrateRow);
        QFETCH(QStringList, argv);
        fixture_->installEncoders();
        QVERIFY(fixture_->open());
        QTest::keyClicks(form().text1(), QStringLiteral("/wav/my song.wav"));
        // Typing the input has already put a proposed path into Text2, so the output has to
        // replace that text; plain key clicks would add to it.
        TypeOver(*form().text2(), QStringLiteral("/out/x.mp3"));
        if (tompg)
            QTest::mouseClick(form().option2(), Qt::LeftButton);
        form().options().bitrateList()->setCurrentRow(bitrateRow);

        QTest::mouseClick(form().picture("Image15"), Qt::LeftButton);
        // The start may go on after the click has returned, so the launch is counted only once it
        // is no longer pending.
        QTRY_VERIFY(!form().startPending());

        QTRY_VERIFY(!form().startPending());

        QCOMPARE(fakes().processes.started.size(), size_t(1));
        QCOMPARE(ToQt(fakes().processes.started[0]), argv);
        // With both paths filled in, Start must not ask for a file.
        QVERIFY(fakes().chooser.calls.empty());
    }

    void refusalsAreReported_data() {
        QTest::addColumn<bool>("launchRefused");
        QTest::addColumn<QString>("output");
        QTest::newRow("launch refused") << true << "/out/x.mp3";
        QTest::newRow("output names the input") << false << "/wav/song.wav";
    }

    void refusalsAreReported() {
        QFETCH(bool, launchRefused);
        QFETCH(QString, output);
        fixture_->installEncoders();
        // Only the first row makes the launch itself fail. The other leaves the process fake
        // alone, so its report has to come from the output path being equal to the input path.
        if (launchRefused)
            fakes().processes.result = {false, "Permission denied"};
        QVERIFY(fixture_->open());
        form().text1()->setText(QStringLiteral("/wav/song.wav"));
        form().text2()->setText(output);

        QTest::mouseClick(form().picture("Image15"), Qt::LeftButton);
        QTRY_VERIFY(!form().startPending());

        QTRY_VERIFY(!form().startPending());

        // One refusal gives one line, not none and not a second one from another layer. The
        // program then goes on, with its window still shown.
        QCOMPARE(fakes().reporter.lines.size(), size_t(1));
        QCOMPARE(fixture_->programEnd.ends, 0);
        QVERIFY(form().isVisible());
    }

    void fileChoices_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("input");     // the input choice, or else the output choice
        QTest::addColumn<QString>("answer"); // empty: the user cancels
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("text2");
        auto row = [](const char* name, const char* control, bool input, const char* answer, const char* text1,
                      const char* text2) { QTest::newRow(name) << control << input << answer << text1 << text2; };
        // Before each choice Text1 holds /typed/in.wav and Text2 /typed/out.mp3.
        row("input by its caption", "Image3", true, "/music/song.wav", "/music/song.wav", "/music/song.mp3");
        row("input by its button", "Command1", true, "/music/song.wav", "/music/song.wav", "/music/song.mp3");
        // The expected output keeps the chosen path up to its last three characters and puts mp3
        // there: "song.aiff" loses "iff" and becomes "song.amp3".
        row("input under All files", "Image3", true, "/music/song.aiff", "/music/song.aiff", "/music/song.amp3");
        row("input cancelled", "Command1", true, "", "/typed/in.wav", "/typed/out.mp3");
        row("output by its caption", "Image4", false, "/out/new.mp3", "/typed/in.wav", "/out/new.mp3");
        // A chosen output is taken as it is: no extension is added to "/out/new", and the input
        // field stays untouched.
        row("output by its button", "Command2", false, "/out/new", "/typed/in.wav", "/out/new");
        row("output cancelled", "Image4", false, "", "/typed/in.wav", "/typed/out.mp3");
    }

    void fileChoices() {
        QFETCH(QString, control);
        QFETCH(bool, input);
        QFETCH(QString, answer);
        QFETCH(QString, text1);
        QFETCH(QString, text2);
        QVERIFY(fixture_->open());
        QTest::keyClicks(form().text1(), QStringLiteral("/typed/in.wav"));
        TypeOver(*form().text2(), QStringLiteral("/typed/out.mp3"));
        // The answer must be in place before the click, because the test reads the call and both
        // fields as soon as the click returns. An empty string stands for a cancelled dialog.
        fakes().chooser.answers = {answer.toStdString()};

        QTest::mouseClick(form().findChild<QWidget*>(control), Qt::LeftButton);

        QCOMPARE(fakes().chooser.calls.size(), size_t(1));
        const ChooserCall& call = fakes().chooser.calls[0];
        if (input) {
            QCOMPARE(QString::fromStdString(call.title), QStringLiteral("Select Inputfile"));
            QCOMPARE(Flatten(call.filters), (QStringList{"Wave Audio (*.wav)", "*.wav", "All files", "*.*"}));
        } else {
            QCOMPARE(QString::fromStdString(call.title), QStringLiteral("Select Outputfile"));
            QCOMPARE(Flatten(call.filters), (QStringList{"MPEG Audio Layer 3 (*.mp3)", "*.mp3", "All files", "*.*"}));
        }
        // The dialog opens without a suggested file name, although both fields hold a path at this
        // point.
        QCOMPARE(QString::fromStdString(call.fileName), QString());
        QCOMPARE(form().text1()->text(), text1);
        QCOMPARE(form().text2()->text(), text2);
    }

    // Each step is "type1:", "type2:", "choose1:" or "choose2:" and a path: typed over a field's text, or chosen in
    // its dialog.
    void outputFollowsTheInput_data() {
        // The output follows the input as long as its text is a proposal. Typing or choosing an
        // output makes it the user's own, and later typed inputs leave it alone.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("text2");
        QTest::newRow("empty output") << QStringList{"type1:/w/Morning Song.wav"} << "/w/Morning Song.mp3";
        QTest::newRow("dialog, then a typed input")
            << QStringList{"choose1:/w/Mono Talk.Wav", "type1:/w/Morning Song.wav"} << "/w/Morning Song.mp3";
        QTest::newRow("typed output, then a typed input")
            << QStringList{"type1:/w/a.wav", "type2:/out/mine.mp3", "type1:/w/b.wav"} << "/out/mine.mp3";
        QTest::newRow("output from its dialog, then a typed input")
            << QStringList{"type1:/w/a.wav", "choose2:/out/chosen.mp3", "type1:/w/b.wav"} << "/out/chosen.mp3";
        QTest::newRow("output typed before any input")
            << QStringList{"type2:/out/mine.mp3", "type1:/w/b.wav"} << "/out/mine.mp3";
        // Clearing the input takes the proposal away too, rather than leaving the path made from
        // the old input.
        QTest::newRow("proposed output, input cleared") << QStringList{"type1:/w/a.wav", "type1:"} << "";
        // An output emptied by hand no longer counts as the user's own, so the next typed input
        // fills it again: "/w/b.wav" gives "/w/b.mp3".
        QTest::newRow("output emptied by hand, then a typed input")
            << QStringList{"type1:/w/a.wav", "type2:/out/mine.mp3", "type2:", "type1:/w/b.wav"} << "/w/b.mp3";
    }

    void outputFollowsTheInput() {
        QFETCH(QStringList, steps);
        QFETCH(QString, text2);
        QVERIFY(fixture_->open());

        for (const QString& step : steps) {
            // The step is split at its first colon. Everything after it is the path, so further
            // colons would stay in it, and "type1:" yields an empty path, which clears the field.
            const QString action = step.section(QLatin1Char(':'), 0, 0);
            const QString path = step.section(QLatin1Char(':'), 1);
            if (action == QLatin1String("type1")) {
                TypeOver(*form().text1(), path);
            } else if (action == QLatin1String("type2")) {
                TypeOver(*form().text2(), path);
            } else {
                fakes().chooser.answers = {path.toStdString()};
                QTest::mouseClick(action == QLatin1String("choose1") ? form().command1() : form().command2(),
                                  Qt::LeftButton);
            }
        }

        QCOMPARE(form().text2()->text(), text2);
    }

    void playHandsTheInputToTheSoundService() {
        // The input is made known to the file fake before Play is clicked; the path has a space
        // and must reach the sound service unchanged.
        fakes().files.files = {"/wav/my song.wav"};
        QVERIFY(fixture_->open());
        QTest::keyClicks(form().text1(), QStringLiteral("/wav/my song.wav"));
        QTest::mouseClick(form().picture("Image16"), Qt::LeftButton);
        QCOMPARE(fixture_->sound.played.size(), size_t(1));
        QCOMPARE(QString::fromStdString(fixture_->sound.played[0].first), QStringLiteral("/wav/my song.wav"));
        QCOMPARE(fixture_->sound.played[0].second, false);
    }

    void tabAndLogoOpenTheirWindows() {
        QVERIFY(fixture_->open());
        QTest::mouseClick(form().picture("Image9"), Qt::LeftButton);
        QTRY_VERIFY(form().options().isVisible());
        QTest::mouseClick(form().picture("Image1"), Qt::LeftButton);
        // The About box must exist as soon as the click returns, while its being shown may take
        // some turns of the event loop and is polled.
        QVERIFY(form().aboutBox());
        QTRY_VERIFY(form().aboutBox()->isVisible());
    }
};

// The class is declared in a source file, so the code that moc generates for its slots has to be
// included after it, under this file's name. Without that include the program does not link.
VANTREL_QTEST_MAIN(Form1ActionsTest)
#include "Form1ActionsTest.moc"
