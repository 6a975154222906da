// The About box under a window manager that iconifies windows (openbox, in the test's own Xvfb): some still give the
// box a minimize button, and with no task-bar entry the logo is the way back to a minimized box.

#include "Form1Fixture.h"

#include <ui/AboutBox.h>
#include <ui/Picture.h>

#include <QGuiApplication>
#include <QtTest>
#include <QtTestMain.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Whether the X server shows the window: a window manager unmaps the windows it iconifies.
bool shownOnTheServer(WId window) {
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto cookie = xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window));
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(connection, cookie, nullptr), &std::free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace

class AboutBoxUnderAWindowManagerTest : public Form1TestCase {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void logoBringsBackAMinimizedBox() {
        QVERIFY(fixture_->open());
        QTest::mouseClick(form().picture("Image1"), Qt::LeftButton);
        QPointer<AboutBox> box = form().aboutBox();
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        const QPoint place = box->pos();

        box->showMinimized();
        QTRY_VERIFY(!shownOnTheServer(box->winId()));
        QTRY_VERIFY(box->isMinimized());

        QTest::mouseClick(form().picture("Image1"), Qt::LeftButton);

        QCOMPARE(form().aboutBox(), box.data());
        QTRY_VERIFY(shownOnTheServer(box->winId()));
        QTRY_VERIFY(!box->isMinimized());
        QCOMPARE(box->pos(), place);
    }
};

VANTREL_QTEST_MAIN(AboutBoxUnderAWindowManagerTest)
#include "AboutBoxWmTest.moc"
