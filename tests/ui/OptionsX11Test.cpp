// The Options panel and the About box on a real X server: their places and window-manager hints as the server
// holds them. Runs under tests/with-xvfb with no window manager, so the server places windows exactly as asked.

#include <core/EncodingState.h>
#include <core/Startup.h>
#include <ui/AboutBox.h>
#include <ui/OptionsPanel.h>
#include <ui/Twips.h>

#include <QListWidget>
#include <QtTest>
#include <QtTestMain.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace vantrel;

namespace {

// xcb hands out replies allocated with malloc that the caller must free. This pointer frees them
// on each return path, and a failed request shows as a null pointer.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// A connection of the test's own, so what it reads is what the server holds, not what Qt has queued.
class Server {
public:
    Server()
        : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Server() { xcb_disconnect(connection_); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool connected() const { return xcb_connection_has_error(connection_) == 0; }

    // Asks the server for the number that stands for `name`. The 0 for only_if_exists makes the
    // server create a missing atom, so an unknown name still gives a usable one. A failed request
    // gives 0, which is no atom.
    xcb_atom_t atom(const char* name) {
        const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t{};
    }

    // The window's top-left corner on the screen.
    QPoint place(WId window) {
        // Translating the window's own (0, 0) into the first screen's root gives an absolute
        // place, whatever parents lie between. The failure value (-1, -1) equals none of the
        // places the tests expect.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const auto cookie = xcb_translate_coordinates(connection_, xcb_window_t(window), root, 0, 0);
        const ReplyPtr<xcb_translate_coordinates_reply_t> reply(
            xcb_translate_coordinates_reply(connection_, cookie, nullptr), &std::free);
        return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    }

    bool hasState(WId window, const char* state) {
        const xcb_atom_t wanted = atom(state);
        // Reads up to 64 units of 32 bits, that is up to 64 atoms. A window without the property
        // answers with format 0, which the format check below turns into false.
        const auto cookie =
            xcb_get_property(connection_, 0, xcb_window_t(window), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64);
        const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr),
                                                       &std::free);
        if (!reply || reply->format != 32)
            return false;
        const auto* states = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The length comes in bytes: 8 bytes of 4-byte atoms are two states.
        const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
        return std::find(states, states + count, wanted) != states + count;
    }

    // What a window manager sends for Alt+F4 or a caption bar's close button.
    void requestClose(WId window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = xcb_window_t(window);
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask, X delivers the event to the client that created the window,
        // here Qt's own connection, so no window manager is needed to play this part.
        xcb_send_event(connection_, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        // xcb keeps requests in a buffer, and no reply is awaited here that would send them off.
        // Without the flush the close request could stay in this process.
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
};

} // namespace

class OptionsOnXTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> server_;
    // The panel is a child of main_, so it is declared after it and goes first when the members
    // are destroyed.
    std::unique_ptr<QWidget> main_;
    std::unique_ptr<OptionsPanel> panel_;

    [[nodiscard]] bool openPanel() {
        panel_->openBeside(*main_);
        return QTest::qWaitForWindowExposed(panel_.get());
    }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        server_ = std::make_unique<Server>();
        QVERIFY(server_->connected());
    }

    void init() {
        // Without a frame, the place asked for is also the place of the client area, which is what
        // Server::place reads.
        main_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        main_->setFixedSize(ToPixels(6360), ToPixels(6465));
        main_->move(ToPixels(1050), ToPixels(1410));
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        EncodingState state;
        FillTables(state);
        // As the main window makes it: its own window, with the main window as its parent.
        panel_ = std::make_unique<OptionsPanel>(main_.get());
        panel_->fill(state);
    }
    void cleanup() {
        // The order matters: deleting main_ first would delete its child panel too, and panel_
        // would then delete it a second time.
        panel_.reset();
        main_.reset();
    }

    // A window of its own: it stays where it opened when the main window moves.
    void panelOpensOverTheTabOnTheServer() {
        QVERIFY(openPanel());
        // The panel's corner lies 6000 to the right of and 3720 below the main window's. The main
        // window is 6360 wide, so the panel starts 360 inside its right edge.
        const QPoint expected(ToPixels(1050 + 6000), ToPixels(1410 + 3720));
        QTRY_COMPARE(server_->place(panel_->winId()), expected);
        main_->move(main_->pos() + QPoint(50, 30));
        // Waiting until the server holds the main window's new place gives the next line its
        // meaning: checked earlier, the panel would stand still simply because nothing had moved
        // yet.
        QTRY_COMPARE(server_->place(main_->winId()), QPoint(ToPixels(1050) + 50, ToPixels(1410) + 30));
        QCOMPARE(server_->place(panel_->winId()), expected);
    }

    void panelStaysOffTheTaskBar_data() {
        QTest::addColumn<int>("openings");
        QTest::newRow("first opening") << 1;
        QTest::newRow("opened again after hiding") << 2;
    }
    void panelStaysOffTheTaskBar() {
        QFETCH(int, openings);
        // Counts the openings before the last one: none for 1, one show and hide for 2. The final
        // opening follows the loop, so both rows check a visible panel.
        for (int opening = 1; opening < openings; ++opening) {
            QVERIFY(openPanel());
            panel_->hidePanel();
        }
        QVERIFY(openPanel());
        QTRY_VERIFY(server_->hasState(panel_->winId(), "_NET_WM_STATE_SKIP_TASKBAR"));
    }

    void closeRequestHidesThePanel() {
        QVERIFY(openPanel());
        // A row chosen by hand shows afterwards that the close request hid this panel and left its
        // choices alone, rather than resetting or rebuilding it.
        panel_->bitrateList()->setCurrentRow(9);
        server_->requestClose(panel_->winId());
        QTRY_VERIFY(panel_->isHidden());
        QCOMPARE(panel_->bitrateList()->currentRow(), 9);
        QVERIFY(openPanel());
        QCOMPARE(panel_->bitrateList()->currentRow(), 9);
    }

    void aboutBoxOpensAtItsPlaceOffTheTaskBar() {
        QPointer<AboutBox> box;
        AboutBox::open(box);
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        QTRY_COMPARE(server_->place(box->winId()), QPoint(ToPixels(4200), ToPixels(4680)));
        QTRY_VERIFY(server_->hasState(box->winId(), "_NET_WM_STATE_SKIP_TASKBAR"));
        // The box deletes itself when closed, and the QPointer turns null then. That takes a turn
        // of the event loop, hence the retrying check.
        server_->requestClose(box->winId());
        QTRY_VERIFY(box.isNull());
    }
};

VANTREL_QTEST_MAIN(OptionsOnXTest)
#include "OptionsX11Test.moc"
