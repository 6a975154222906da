// Files dragged onto the main window from a file manager, through the toolkit's own drag and drop path: each drag
// enters the window at its left edge, moves to its target and drops there, as the platform's drag code delivers it.

#include "DragAndDrop.h"
#include "Form1Fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <QtTestMain.h>

using namespace vantrel;
using namespace vantrel::test;

namespace {

const QString Tone = QStringLiteral("/home/me/Music/tone20.wav");
const QString Cafe = QStringLiteral("/home/me/My Music/Caf\u00e9.wav");
// Names are kept as raw bytes: the Café path goes in as UTF-8, while the last one holds the single
// byte E9, which is not valid UTF-8. That file exists here, so refusing its URI cannot be put down
// to a missing file. gone.wav is left out for the opposite case.
const std::set<std::string> Files{Tone.toStdString(), Cafe.toStdString(), "/home/me/Music/tone21.wav",
                                  "/home/me/Caf\xE9.wav"};

// The window's point at the middle of a control, or at an empty spot of its body for no name.
QPoint PlaceOf(const Form1& form, const QString& control) {
    // A fixed spot that has to stay free of controls; oneFileIsTaken checks this with childAt
    // before it drops there.
    if (control.isEmpty())
        return {200, 113};
    // The name must belong to a child of the form, since the result is used without a null check.
    const QWidget* widget = form.findChild<QWidget*>(control);
    // mapTo goes through any parents in between, so a control nested in another widget still gives
    // a point in window coordinates.
    return widget->mapTo(&form, widget->rect().center());
}

struct Target {
    const char* name;
    const char* control; // empty: the window body
};
// Targets where a dropped file becomes the input, the output caption among them. The Output field
// stands apart because its rows expect the file in Text2.
constexpr Target InputTargets[] = {{"window body", ""},           {"Start picture", "Image15"},
                                   {"input caption", "Image3"},   {"output caption", "Image4"},
                                   {"encoder option", "Option2"}, {"Input field", "Text1"}};
constexpr Target OutputField{"Output field", "Text2"};
// Line edits take dropped text on their own, so refusals are tried on both fields as well as on
// the body, which has no such handling.
constexpr Target FieldsAndBody[] = {{"window body", ""}, {"Input field", "Text1"}, OutputField};

// Both fields as the user left them before a drag.
void TypeBoth(Form1& form) {
    QTest::keyClicks(form.text1(), QStringLiteral("/typed/in.wav"));
    // Replaced and not just typed into, because an input path can bring a proposed output with it;
    // plain typing would mix with that proposal.
    TypeOver(*form.text2(), QStringLiteral("/typed/out.mp3"));
}

} // namespace

// init() of the base class runs before each data row, so no text, fake file or chooser answer
// carries over from one row to the next.
class Form1DropsTest : public Form1TestCase {
    Q_OBJECT

private slots:
    // Crosses the five sources with six input targets and the Output field, which makes 35 rows.
    // In the Output rows the proposal column is filled but not compared.
    void oneFileIsTaken_data() {
        QTest::addColumn<Formats>("formats");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("output"); // the file becomes the output, or else the input
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("proposal");
        const struct {
            const char* name;
            Formats formats;
            QString path;
            QString proposal;
        } sources[] = {
            {"file manager", UriList("file:///home/me/Music/tone20.wav\r\n", true), Tone,
             QStringLiteral("/home/me/Music/tone20.mp3")},
            {"URI list alone", UriList("file:///home/me/Music/tone20.wav\r\n", false), Tone,
             QStringLiteral("/home/me/Music/tone20.mp3")},
            {"space and accent escaped", UriList("file:///home/me/My%20Music/Caf%C3%A9.wav\r\n", true), Cafe,
             QStringLiteral("/home/me/My Music/Caf\u00e9.mp3")},
            {"localhost", UriList("file://localhost/home/me/Music/tone20.wav\r\n", false), Tone,
             QStringLiteral("/home/me/Music/tone20.mp3")},
            {"URI as plain text", PlainText("file:///home/me/Music/tone20.wav\r\n"), Tone,
             QStringLiteral("/home/me/Music/tone20.mp3")},
        };
        for (const auto& source : sources) {
            for (const Target& target : InputTargets)
                QTest::addRow("%s, on the %s", source.name, target.name)
                    << source.formats << target.control << false << source.path << source.proposal;
            QTest::addRow("%s, on the %s", source.name, OutputField.name)
                << source.formats << OutputField.control << true << source.path << source.proposal;
        }
    }

    void oneFileIsTaken() {
        QFETCH(Formats, formats);
        QFETCH(QString, control);
        QFETCH(bool, output);
        QFETCH(QString, path);
        QFETCH(QString, proposal);
        fakes().files.files = Files;
        QVERIFY(fixture_->open());
        TypeBoth(form());
        // A control under this point would receive the drag itself, and the row would pass or fail
        // without testing the window body.
        if (control.isEmpty())
            QVERIFY(!form().childAt(PlaceOf(form(), control)));

        const DragOutcome outcome = DragAndDrop(form(), formats, PlaceOf(form(), control), FileManagerActions);

        QVERIFY(outcome.accepted);
        // The source may offer more than copying. Copy has to be the answer, as a move would leave
        // the source free to remove the user's file.
        QCOMPARE(outcome.action, Qt::CopyAction);
        QVERIFY(outcome.dropped);
        // A drop on the output leaves the typed input alone. A drop for the input replaces both
        // fields, even an output typed by hand: /typed/out.mp3 becomes /home/me/Music/tone20.mp3.
        QCOMPARE(form().text1()->text(), output ? QStringLiteral("/typed/in.wav") : path);
        QCOMPARE(form().text2()->text(), output ? path : proposal);

        // The same file chosen in the dialog leaves the same fields, now and after the next typed input.
        Form1Fixture dialog;
        // The second window has fake services of its own, so it needs the same files before the
        // two can be compared.
        dialog.fakes.files.files = Files;
        QVERIFY(dialog.open());
        TypeBoth(dialog.form);
        dialog.fakes.chooser.answers = {path.toStdString()};
        QTest::mouseClick(output ? dialog.form.command2() : dialog.form.command1(), Qt::LeftButton);
        QCOMPARE(form().text1()->text(), dialog.form.text1()->text());
        QCOMPARE(form().text2()->text(), dialog.form.text2()->text());
        // Equal texts could still hide a difference in how the window regards the output, as
        // proposed or as chosen. A new input in both windows brings that out, since it decides
        // what happens to Text2 next.
        TypeOver(*form().text1(), QStringLiteral("/home/me/next.wav"));
        TypeOver(*dialog.form.text1(), QStringLiteral("/home/me/next.wav"));
        QCOMPARE(form().text2()->text(), dialog.form.text2()->text());
    }

    void otherDragsAreRefused_data() {
        QTest::addColumn<Formats>("formats");
        QTest::addColumn<Qt::DropActions>("actions");
        QTest::addColumn<QString>("control");
        // The remote addresses carry the path of a file that does exist locally, so code that
        // ignored the scheme or host would accept them and fail here. Likewise both files of the
        // pair exist, which leaves their number as the reason to refuse.
        const struct {
            const char* name;
            Formats formats;
            // Rows that leave this out get the file manager's actions; just the last one narrows
            // them to a move.
            Qt::DropActions actions = FileManagerActions;
        } sources[] = {
            {"two files", UriList("file:///home/me/Music/tone20.wav\r\nfile:///home/me/Music/tone21.wav\r\n", true)},
            {"a folder", UriList("file:///home/me/Music/\r\n", true)},
            {"an http address", UriList("http://example.com/tone20.wav\r\n", true)},
            {"an sftp address", UriList("sftp://me@otherhost/home/me/Music/tone20.wav\r\n", true)},
            {"a file on another machine", UriList("file://otherhost/home/me/Music/tone20.wav\r\n", false)},
            {"a file that is not there", UriList("file:///home/me/Music/gone.wav\r\n", true)},
            {"a list of comments", UriList("# nothing dragged\r\n", false)},
            {"a name that is no UTF-8", UriList("file:///home/me/Caf%E9.wav\r\n", true)},
            {"an address as plain text", PlainText("http://example.com/tone20.wav")},
            {"a source that only moves", UriList("file:///home/me/Music/tone20.wav\r\n", true), Qt::MoveAction},
        };
        for (const auto& source : sources)
            for (const Target& target : FieldsAndBody)
                QTest::addRow("%s, on the %s", source.name, target.name)
                    << source.formats << source.actions << target.control;
    }

    void otherDragsAreRefused() {
        QFETCH(Formats, formats);
        QFETCH(Qt::DropActions, actions);
        QFETCH(QString, control);
        fakes().files.files = Files;
        QVERIFY(fixture_->open());
        TypeBoth(form());

        const DragOutcome outcome = DragAndDrop(form(), formats, PlaceOf(form(), control), actions);

        QVERIFY(!outcome.accepted);
        QVERIFY(!outcome.dropped);
        // The typed texts must survive, which also rules out a field inserting the address as text
        // after the window has refused it.
        QCOMPARE(form().text1()->text(), QStringLiteral("/typed/in.wav"));
        QCOMPARE(form().text2()->text(), QStringLiteral("/typed/out.mp3"));
    }

    void plainWordsStayText_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("text2");
        QTest::newRow("on the window body") << "" << false << ""
                                            << "";
        // Text dropped into the input brings the output proposal just as typing does, so Text2
        // changes too.
        QTest::newRow("on the Input field") << "Text1" << true << Tone << "/home/me/Music/tone20.mp3";
        QTest::newRow("on the Output field") << "Text2" << true << "" << Tone;
    }

    void plainWordsStayText() {
        QFETCH(QString, control);
        QFETCH(bool, accepted);
        QFETCH(QString, text1);
        QFETCH(QString, text2);
        fakes().files.files = Files;
        QVERIFY(fixture_->open());

        // The fields are still empty here, unlike in the other tests: dropped text is inserted
        // into what a field holds, and typed paths would end up mixed with it.
        const DragOutcome outcome =
            DragAndDrop(form(), PlainText(Tone.toUtf8()), PlaceOf(form(), control), FileManagerActions);

        QCOMPARE(outcome.accepted, accepted);
        QCOMPARE(outcome.dropped, accepted);
        QCOMPARE(form().text1()->text(), text1);
        QCOMPARE(form().text2()->text(), text2);
    }
};

VANTREL_QTEST_MAIN(Form1DropsTest)
#include "Form1DropsTest.moc"
