/*
 * Checks the About box as a user meets it: its window, the place and look of its controls, and how
 * it opens, comes back and closes. Test functions open it through openBox, which goes by way of an
 * active main window, and look its controls up by object name. Expected places are written in
 * twips and converted with the same ToPixels throughout. The box is tracked by a QPointer, which
 * turns null when the box is destroyed, and cleanup leaves none behind for the next test.
 */
#include <ui/AboutBox.h>
#include <ui/Picture.h>
#include <ui/Twips.h>

#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <QtTest>
#include <QtTestMain.h>

using namespace vantrel;

namespace {

constexpr QPoint FirstPlace(ToPixels(4200), ToPixels(4680));

// Converts position and size each on their own, so a width does not depend on where the control
// stands.
QRect pixels(const QRect& twips) {
    return {ToPixels(twips.x()), ToPixels(twips.y()), ToPixels(twips.width()), ToPixels(twips.height())};
}

// Counts by object name among all top-level widgets, hidden ones included, so a box that was
// merely hidden instead of destroyed still counts.
int aboutBoxes() {
    int boxes = 0;
    for (const QWidget* window : QApplication::topLevelWidgets())
        boxes += window->objectName() == QStringLiteral("About");
    return boxes;
}

} // namespace

// One object serves all the test functions, so main_ is shared between them while box_ starts out
// null in each.
class AboutBoxTest : public QObject {
    Q_OBJECT

    QPointer<AboutBox> box_;
    QWidget main_{nullptr, Qt::FramelessWindowHint};

    // As a click on the logo: the main window is active, then the box opens.
    void openBox() {
        main_.show();
        main_.activateWindow();
        // Activation is settled with the window system through the event loop, so it has to be
        // waited for.
        QTRY_VERIFY(main_.isActiveWindow());
        AboutBox::open(box_);
        QVERIFY(box_);
        QTRY_VERIFY(box_->isActiveWindow());
    }

private slots:
    // QtTest runs this after each test function and each data row. Deleting is harmless where the
    // test has already closed the box; the count then catches a second box that box_ does not
    // point to.
    void cleanup() {
        delete box_;
        QCOMPARE(aboutBoxes(), 0);
    }

    void window() {
        openBox();
        QCOMPARE(box_->windowTitle(), QStringLiteral("About Vantrel..."));
        QCOMPARE(box_->windowType(), Qt::Tool);
        const Qt::WindowFlags flags = box_->windowFlags();
        QVERIFY(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint));
        // The hint joins the minimize and the maximize bit, and neither may be set.
        QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(box_->minimumSize(), QSize(ToPixels(4800), ToPixels(4170)));
        // Equal minimum and maximum sizes are what keep the user from resizing the box.
        QCOMPARE(box_->maximumSize(), box_->minimumSize());
        QCOMPARE(box_->pos(), FirstPlace);
        QCOMPARE(box_->palette().color(QPalette::Window), QColor(Qt::white));
    }

    // Each row is a control's object name and its rectangle in twips, relative to the box.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::newRow("logo") << "Image1" << QRect(600, 120, 3825, 1005);
        QTest::newRow("notice") << "Label1" << QRect(0, 1200, 4815, 255);
        QTest::newRow("disclaimer") << "Label2" << QRect(240, 1560, 4335, 735);
        QTest::newRow("homepage invitation") << "Label3" << QRect(240, 2400, 4455, 255);
        QTest::newRow("homepage") << "Label4" << QRect(2400, 2640, 2175, 255);
        QTest::newRow("mail invitation") << "Label5" << QRect(1080, 3000, 1215, 255);
        QTest::newRow("mail address") << "Label6" << QRect(2280, 3000, 1335, 255);
        QTest::newRow("Ok") << "Command1" << QRect(1680, 3600, 1335, 375);
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        openBox();
        const auto* control = box_->findChild<QWidget*>(name);
        QVERIFY(control);
        const QRect place = pixels(twips);
        const auto* label = qobject_cast<const QLabel*>(control);
        // The picture, the button and the wrapping labels must match the table exactly; only
        // one-line labels get the leeway below.
        if (!label || label->wordWrap()) {
            QCOMPARE(control->geometry(), place);
        } else {
            // A one-line label may grow away from its aligned side where the default font is wider than the one
            // the table was drawn for; its text shows in full.
            QCOMPARE(label->y(), place.y());
            QCOMPARE(label->height(), place.height());
            // The side the text is aligned to must stay put: the right edge for right-aligned
            // labels, the left edge for the others.
            if (label->alignment() & Qt::AlignRight)
                QCOMPARE(label->geometry().right(), place.right());
            else
                QCOMPARE(label->x(), place.x());
            QVERIFY(label->width() >= place.width());
            QVERIFY(!label->text().isEmpty());
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        }
    }

    // The project's version as major.minor, as the main window shows it.
    void versionNotice() {
        openBox();
        // Sections 0 to 1 between the dots: "1.2.3" gives "1.2".
        const QString version = QStringLiteral(VANTREL_VERSION).section(QLatin1Char('.'), 0, 1);
        QCOMPARE(box_->findChild<QLabel*>("Label1")->text(),
                 QStringLiteral("Vantrel %1 - (c) 2026 Orlund").arg(version));
    }

    void logoIsTheMainWindowsLogo() {
        openBox();
        const auto* logo = box_->findChild<Picture*>("Image1");
        // Loaded at the label's own device pixel ratio, so that both images have the same
        // resolution on a scaled screen.
        QCOMPARE(logo->picture().toImage(), LoadPicture("logo", logo->devicePixelRatioF()).toImage());
    }

    void disclaimerFitsThreeLines() {
        openBox();
        const auto* disclaimer = box_->findChild<QLabel*>("Label2");
        // Lays the text out again within the label's width; the height of the result shows how
        // much room the wrapped lines take.
        const QRect wrapped = disclaimer->fontMetrics().boundingRect(
            disclaimer->rect(), Qt::TextWordWrap | Qt::AlignHCenter, disclaimer->text());
        QVERIFY(wrapped.height() <= disclaimer->height());
        QVERIFY(wrapped.height() <= 3 * disclaimer->fontMetrics().lineSpacing());
        QVERIFY(disclaimer->alignment() & Qt::AlignHCenter);
    }

    void addressesLookLikeLinks() {
        openBox();
        const auto* homepage = box_->findChild<QLabel*>("Label4");
        const auto* mail = box_->findChild<QLabel*>("Label6");
        QCOMPARE(homepage->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(mail->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        // QFont gives back the family that was asked for, not the one found, so this holds on
        // machines without that font too.
        QCOMPARE(homepage->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(homepage->font().pointSizeF(), 8.25);
        QCOMPARE(homepage->font().weight(), QFont::Normal);
        QVERIFY(homepage->font().underline());
        // The mail address differs from ordinary text in its colour alone; it has no font of its
        // own and no underline.
        QCOMPARE(mail->font(), QApplication::font());
    }

    // Label6 lies above Label5 where they meet; Label1 runs past the right edge and the box clips it.
    void stackingAndClipping() {
        openBox();
        const auto* invitation = box_->findChild<QLabel*>("Label5");
        const auto* mail = box_->findChild<QLabel*>("Label6");
        // By the table Label5 ends at 1080 + 1215 = 2295 twips and Label6 starts at 2280, so they
        // share a strip 15 twips wide. childAt gives the topmost child there.
        const QRect shared = invitation->geometry() & mail->geometry();
        QVERIFY(!shared.isEmpty());
        QCOMPARE(box_->childAt(shared.center()), mail);
        // QRect's right() is x + width - 1, so reaching box_->width() means at least one pixel
        // column lies outside. The table has 4815 twips against the box's 4800.
        QVERIFY(box_->findChild<QLabel*>("Label1")->geometry().right() >= box_->width());
    }

    void okIsTheOnlyControlThatTakesTheFocus() {
        openBox();
        auto* ok = box_->findChild<QPushButton*>("Command1");
        QCOMPARE(ok->text(), QStringLiteral("Ok"));
        // Either flag would let a QDialog press the button on Return, so both must be off.
        QVERIFY(!ok->isDefault() && !ok->autoDefault());
        QTRY_COMPARE(QApplication::focusWidget(), ok);
        for (const QWidget* control : box_->findChildren<QWidget*>())
            if (control != ok)
                QCOMPARE(control->focusPolicy(), Qt::NoFocus);
    }

    void openingTwiceGivesOneBox() {
        openBox();
        AboutBox* first = box_;
        // Activates the main window again first, so the second opening starts from there just as
        // another click on the logo would.
        openBox();
        QCOMPARE(box_.data(), first);
        QCOMPARE(aboutBoxes(), 1);
    }

    void openingAMovedBoxBringsItToTheFrontWhereItStands() {
        openBox();
        box_->move(500, 400);
        // openBox also waits until the box is active, which is the check that it came to the
        // front.
        openBox();
        QCOMPARE(box_->pos(), QPoint(500, 400));
        QVERIFY(box_->isVisible());
    }

    // Each way of closing destroys the box; the next opening creates it anew at its first place.
    void closingDestroysIt_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Ok clicked") << "click";
        QTest::newRow("space on the focused Ok") << "space";
        QTest::newRow("caption close button") << "close";
    }
    void closingDestroysIt() {
        QFETCH(QString, way);
        openBox();
        // Moved away first, so that the reopened box standing at FirstPlace shows that the old
        // position was not kept.
        box_->move(500, 400);
        auto* ok = box_->findChild<QPushButton*>("Command1");
        if (way == QStringLiteral("click"))
            QTest::mouseClick(ok, Qt::LeftButton);
        else if (way == QStringLiteral("space"))
            QTest::keyClick(ok, Qt::Key_Space);
        else
            box_->windowHandle()->close();
        // Destruction may be deferred to the event loop, which this keeps running until the
        // QPointer turns null.
        QTRY_VERIFY(box_.isNull());
        QCOMPARE(aboutBoxes(), 0);
        openBox();
        QCOMPARE(box_->pos(), FirstPlace);
    }

    void escapeDoesNothing() {
        openBox();
        // Sent to the widget with the focus, where a real key press would arrive.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Carries out deletions still pending, so that a box closed by the key would already be
        // gone when box_ is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(box_);
        QVERIFY(box_->isVisible());
    }
};

VANTREL_QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
