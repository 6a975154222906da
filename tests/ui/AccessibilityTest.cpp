// The three windows as an assistive tool reads them through Qt's accessibility interfaces, which AT-SPI passes on:
// every control that acts has a name and an action, and nothing else is a button.

#include "Form1Fixture.h"

#include <ui/AboutBox.h>
#include <ui/OptionsPanel.h>
#include <ui/Picture.h>

#include <QAccessible>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>
#include <QtTestMain.h>

#include <iterator>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// One expected control: where it is, the role and name it must report, and the action it must
// offer. The window is part of the key because object names repeat between windows, as Image1 does
// in Form1 and Options.
struct Acting {
    const char* window; // the window's object name
    const char* control;
    QAccessible::Role role;
    const char* name;
    // Qt hands out its action names through static functions, so a row keeps the function and the
    // test calls it when it compares. The table holds no QString of its own.
    const QString& (*action)();
};

// Two tests read this table. Each row becomes a data row of controlsThatActHaveANameAndAnAction,
// and the rows with the Button role are the full list of buttons that nothingElseIsAButton
// accepts. A button added to one of these windows needs a row here, or the second test fails.
const Acting ActingControls[] = {
    {"Form1", "Image1", QAccessible::Button, "About", QAccessibleActionInterface::pressAction},
    {"Form1", "MinButt", QAccessible::Button, "Minimize", QAccessibleActionInterface::pressAction},
    {"Form1", "CloseButt", QAccessible::Button, "Close", QAccessibleActionInterface::pressAction},
    {"Form1", "Image3", QAccessible::Button, "Choose input file", QAccessibleActionInterface::pressAction},
    {"Form1", "Text1", QAccessible::EditableText, "Input file", QAccessibleActionInterface::setFocusAction},
    {"Form1", "Command1", QAccessible::Button, "Choose input file", QAccessibleActionInterface::pressAction},
    {"Form1", "Image16", QAccessible::Button, "Play", QAccessibleActionInterface::pressAction},
    {"Form1", "Image4", QAccessible::Button, "Choose output file", QAccessibleActionInterface::pressAction},
    {"Form1", "Text2", QAccessible::EditableText, "Output file", QAccessibleActionInterface::setFocusAction},
    {"Form1", "Command2", QAccessible::Button, "Choose output file", QAccessibleActionInterface::pressAction},
    {"Form1", "Image9", QAccessible::Button, "Options", QAccessibleActionInterface::pressAction},
    {"Form1", "Option1", QAccessible::RadioButton, "Use Fraunhofer IIS L3enc",
     QAccessibleActionInterface::toggleAction},
    {"Form1", "Option2", QAccessible::RadioButton, "Use Xing's TOMPG", QAccessibleActionInterface::toggleAction},
    {"Form1", "Image14", QAccessible::Button, "Quit", QAccessibleActionInterface::pressAction},
    {"Form1", "Image15", QAccessible::Button, "Start", QAccessibleActionInterface::pressAction},
    {"Options", "Image1", QAccessible::Button, "Hide options", QAccessibleActionInterface::pressAction},
    // A list's entries act, each selected by its toggle action.
    {"Options", "List1", QAccessible::List, "Bitrate", QAccessibleActionInterface::toggleAction},
    {"Options", "List2", QAccessible::List, "Samplerate", QAccessibleActionInterface::toggleAction},
    {"About", "Command1", QAccessible::Button, "Ok", QAccessibleActionInterface::pressAction},
};

QString nameOf(QAccessibleInterface& control) {
    return control.text(QAccessible::Name);
}

// A control without an action interface gives an empty list, so callers can compare the result
// without a null check of their own.
QStringList actionsOf(QAccessibleInterface& control) {
    QAccessibleActionInterface* actions = control.actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

// Everything in the window's accessible tree, with the window's and the control's object names: "Form1/Image1".
void collect(QAccessibleInterface& node, const QString& window, QMap<QString, QAccessibleInterface*>& found) {
    // Walks depth first. The window's name is passed down unchanged, so a control nested several
    // levels deep still gets a two-part key such as "Options/List1".
    for (int i = 0; i < node.childCount(); ++i) {
        QAccessibleInterface* child = node.child(i);
        // A node with no QObject behind it has no object name to build a key from, so it and
        // whatever lies below it are left out.
        if (!child || !child->object())
            continue;
        // An insert under an existing key replaces the entry, so objects of one window that share
        // a name, or have none, count once.
        found.insert(window + u'/' + child->object()->objectName(), child);
        collect(*child, window, found);
    }
}

} // namespace

// Each test starts with openEveryWindow, which fills windows_. control() searches only that list
// and finds nothing before it is filled.
class AccessibilityTest : public Form1TestCase {
    Q_OBJECT

    QList<QWidget*> windows_;

    // The main window with the Options panel and the About box open, as a click on the tab and the logo leave them.
    void openEveryWindow() {
        fixture_->installEncoders();
        QVERIFY(fixture_->open());
        QTest::mouseClick(form().picture("Image9"), Qt::LeftButton);
        QTest::mouseClick(form().picture("Image1"), Qt::LeftButton);
        QVERIFY(form().options().isVisible());
        QVERIFY(form().aboutBox());
        // Filled last, once the checks above have shown that the panel and the box are there to
        // point to.
        windows_ = {&form(), &form().options(), form().aboutBox()};
    }

    // Picks the window by object name first and then searches its descendants for the widget.
    // Returns null when no window of that name holds such a widget.
    QAccessibleInterface* control(const char* window, const char* name) {
        for (QWidget* shown : windows_)
            if (shown->objectName() == QLatin1String(window))
                if (auto* found = shown->findChild<QWidget*>(QLatin1String(name)))
                    return QAccessible::queryAccessibleInterface(found);
        return nullptr;
    }

private slots:
    void controlsThatActHaveANameAndAnAction_data() {
        QTest::addColumn<int>("row");
        // The row carries an index instead of the struct, which would need registering as a meta
        // type. The cast is needed because the streamed type must match the int column.
        for (std::size_t row = 0; row < std::size(ActingControls); ++row)
            QTest::addRow("%s %s", ActingControls[row].window, ActingControls[row].control) << int(row);
    }
    void controlsThatActHaveANameAndAnAction() {
        QFETCH(int, row);
        const Acting& acting = ActingControls[row];
        openEveryWindow();
        QAccessibleInterface* found = control(acting.window, acting.control);
        QVERIFY(found);
        QCOMPARE(found->role(), acting.role);
        QCOMPARE(nameOf(*found), QString::fromLatin1(acting.name));
        // A list is tested through its entries: each child must carry its item's text and offer
        // the action, while the list itself only has to have the right role and name.
        if (const auto* list = qobject_cast<const QListWidget*>(found->object())) {
            // Checked before the loop, since a mismatch ends the test here and the loop below asks
            // for a child for each item of the widget.
            QCOMPARE(found->childCount(), list->count());
            for (int entry = 0; entry < list->count(); ++entry) {
                QCOMPARE(nameOf(*found->child(entry)), list->item(entry)->text());
                QVERIFY(actionsOf(*found->child(entry)).contains(acting.action()));
            }
        } else {
            QVERIFY2(actionsOf(*found).contains(acting.action()), qPrintable(actionsOf(*found).join(u',')));
        }
    }

    // The strips, bars, hidden looks and the About box's logo do nothing: to an assistive tool they are graphics.
    void nothingElseIsAButton() {
        openEveryWindow();
        QMap<QString, QAccessibleInterface*> found;
        // The three windows share one map. The window's name in front of each key keeps
        // Form1/Image1 apart from Options/Image1.
        for (QWidget* window : windows_)
            collect(*QAccessible::queryAccessibleInterface(window), window->objectName(), found);
        QStringList buttons;
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            if (it.value()->role() == QAccessible::Button)
                buttons << it.key();
        // Built in the same "window/control" form as collect's keys, so the comparison fails for a
        // button missing from the tree as well as for one too many.
        QStringList expected;
        for (const Acting& acting : ActingControls)
            if (acting.role == QAccessible::Button)
                expected << QStringLiteral("%1/%2").arg(QLatin1String(acting.window), QLatin1String(acting.control));
        // The map yields its keys in sorted order and the table has an order of its own, so both
        // lists are sorted and only their contents count.
        buttons.sort();
        expected.sort();
        QCOMPARE(buttons, expected);

        // Second half of the test: each Picture that is not an expected button must be a graphic
        // and offer no action at all.
        int graphics = 0;
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            if (!qobject_cast<const Picture*>(it.value()->object()) || expected.contains(it.key()))
                continue;
            QCOMPARE(it.value()->role(), QAccessible::Graphic);
            QCOMPARE(actionsOf(*it.value()), QStringList());
            ++graphics;
        }
        // Without this count the loop would also pass if it met no idle picture. Adding or
        // removing an idle picture in one of the windows changes the number.
        QCOMPARE(graphics, 12);
    }

    // A press through the accessible interface does what a click does.
    void pressActionsAct_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::newRow("Start starts the encoder") << "Form1"
                                                  << "Image15";
        QTest::newRow("the input caption asks for a file") << "Form1"
                                                           << "Image3";
        QTest::newRow("the panel's title strip hides it") << "Options"
                                                          << "Image1";
    }
    void pressActionsAct() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        openEveryWindow();
        // Both file names are filled in before the press, so that Start has an input and an output
        // to work with. The other two rows don't depend on them.
        form().text1()->setText(QStringLiteral("/wav/song.wav"));
        form().text2()->setText(QStringLiteral("/wav/song.mp3"));

        // The fetched QString named control hides the member function of that name, hence the
        // explicit this. The buffers behind qPrintable live until the end of the whole statement,
        // which covers the lookup.
        this->control(qPrintable(window), qPrintable(control))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());

        // The effect may come after doAction has returned, so each branch keeps the event loop
        // running until it shows. For Start and the caption the count must be exactly one: a press
        // that acted twice at once would not pass.
        if (control == QStringLiteral("Image15"))
            QTRY_COMPARE(fakes().processes.started.size(), std::size_t(1));
        else if (control == QStringLiteral("Image3"))
            QTRY_COMPARE(fakes().chooser.calls.size(), std::size_t(1));
        else
            QTRY_VERIFY(form().options().isHidden());
    }
};

VANTREL_QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
