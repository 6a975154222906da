// The main window on a real X server, driven by real pointer events: what the offscreen platform cannot show.
// Runs under tests/with-xvfb; no window manager runs there, so the server places windows exactly as asked.

#include "Form1Fixture.h"

#include <ui/OptionsPanel.h>
#include <ui/Picture.h>

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <QtTestMain.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// The window's place on the screen and its size, as the X server has them.
QRect ServerGeometry(WId window) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (!xwininfo.waitForFinished(10000))
        return {};
    const QString info = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    auto field = [&info](const char* name) {
        const QRegularExpression pattern(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return pattern.match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, false, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// What a task bar or a window manager sends when the user closes a window from there or with Alt+F4.
void RequestClose(WId window) {
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = Atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, false, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// One xdotool run: the X server queues every event of it before the window handles the first.
bool Pointer(const QStringList& commands) {
    return QProcess::execute(QStringLiteral("xdotool"), commands) == 0;
}

QStringList MoveTo(QPoint place) {
    return {QStringLiteral("mousemove"), QString::number(place.x()), QString::number(place.y())};
}

} // namespace

class Form1OnXTest : public Form1TestCase {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Qt would handle only the last of the queued moves. Each of them reaching the strip, with coordinates the
        // server fixed before the window followed the one before, is what happens when a drag outruns the window.
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    }

    void placeAndSizeOnTheServer() {
        QVERIFY(fixture_->open());
        QTRY_COMPARE(ServerGeometry(form().winId()), QRect(70, 94, 424, 431));
    }

    void closeRequestEndsTheProgram() {
        QVERIFY(fixture_->open());
        RequestClose(form().winId());
        QTRY_COMPARE(fixture_->programEnd.ends, 1);
        QCOMPARE(fixture_->fakes.settings.writes,
                 (std::vector<std::pair<std::string, std::string>>{{"DefaultEncoder", "L3ENC"}}));
    }

    void dragWithThePointer_data() {
        QTest::addColumn<QList<QPoint>>("moves"); // screen places, the button held from the first to the last
        QTest::addColumn<QPoint>("place");        // where the window ends: the strip's corner under the pointer
        QTest::newRow("down and right") << QList<QPoint>{{500, 150}, {600, 300}} << QPoint(336, 300);
        QTest::newRow("small steps") << QList<QPoint>{{440, 108}, {445, 110}, {450, 112}} << QPoint(186, 112);
        QTest::newRow("up and left, off the screen") << QList<QPoint>{{300, 50}, {100, 5}} << QPoint(-164, 5);
    }

    void dragWithThePointer() {
        QFETCH(QList<QPoint>, moves);
        QFETCH(QPoint, place);
        QVERIFY(fixture_->open());
        QTRY_COMPARE(ServerGeometry(form().winId()).topLeft(), QPoint(70, 94));
        form().options().openBeside(form());
        QVERIFY(QTest::qWaitForWindowExposed(&form().options()));

        // Pressed 100 pixels into the strip, which starts 264 pixels into the window.
        QStringList commands = MoveTo({434, 106}) << QStringLiteral("mousedown") << QStringLiteral("1");
        for (const QPoint& move : moves)
            commands << MoveTo(move);
        QVERIFY(Pointer(commands << QStringLiteral("mouseup") << QStringLiteral("1")));

        QTRY_COMPARE(form().pos(), place);
        QTRY_COMPARE(ServerGeometry(form().winId()).topLeft(), place);
        QVERIFY(!form().options().isVisible());
    }

    void releaseOffThePicture_data() {
        QTest::addColumn<QString>("button"); // as xdotool numbers them
        QTest::newRow("left") << "1";
        QTest::newRow("middle") << "2";
        QTest::newRow("right") << "3";
    }

    void releaseOffThePicture() {
        QFETCH(QString, button);
        fixture_->installEncoders();
        QVERIFY(fixture_->open());
        Picture* start = form().picture("Image15");
        const qint64 released = form().picture("Image12")->picture().cacheKey();
        const qint64 pressed = form().picture("Image13")->picture().cacheKey();
        QSignalSpy clicks(start, &QAbstractButton::clicked);

        QVERIFY(Pointer(MoveTo(start->mapToGlobal(start->rect().center())) << QStringLiteral("mousedown") << button));
        QTRY_COMPARE(start->picture().cacheKey(), pressed);
        QVERIFY(Pointer(MoveTo({20, 20}) << QStringLiteral("mouseup") << button));
        QTRY_COMPARE(start->picture().cacheKey(), released);

        QCOMPARE(clicks.count(), 0);
        QVERIFY(fixture_->fakes.processes.started.empty());
    }
};

VANTREL_QTEST_MAIN(Form1OnXTest)
#include "Form1XvfbTest.moc"
