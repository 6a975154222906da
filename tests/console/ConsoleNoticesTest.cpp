// The notices of the real vantrel-console on a private desktop (tests/with-desktop), against a notification service
// of the tests' own that records what it is given and clicks as a user would: the ready notice opens the MP3 and shows
// its folder, the failure notice brings the window forward, and a server without actions gets the plain notice.
#include "ConsoleOnDesktop.h"

#include <TempDir.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QUrl>
#include <QtTest>
#include <QtTestMain.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace vantrel {

namespace {

using test::ConsoleRunsFor;
using test::ConsoleWindow;
using test::Contents;
using test::Property;
using test::Run;

// A fake service started for the test, ended with it; it prints "ready" once it owns its name.
class FakeService {
public:
    FakeService(const QString& program, const std::string& record) {
        process_.start(program, {QString::fromStdString(record)});
        ready_ = process_.waitForReadyRead(10000) && process_.readLine().trimmed() == "ready";
    }
    ~FakeService() {
        process_.kill();
        process_.waitForFinished();
    }
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    bool ready() const { return ready_; }

private:
    QProcess process_;
    bool ready_ = false;
};

// Tells the fake notification service what to do, as the user or the server's settings would.
bool Control(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/control"),
                                       QStringLiteral("org.example.FakeNotifications"), method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

// One notice as the service got it.
struct Notice {
    uint id = 0;
    QString actions;
    QString hints;
};

} // namespace

class ConsoleNoticesTest : public QObject {
    Q_OBJECT

    test::TempDir shared_;
    std::unique_ptr<FakeService> notifications_;
    std::unique_ptr<test::TempDir> dir_;

    std::string output() const { return dir_->path("SONG.mp3"); }
    std::string hold() const { return dir_->path("hold"); }
    std::string opened() const { return dir_->path("opened"); }
    std::string shown() const { return dir_->path("shown"); }
    std::string notices() const { return shared_.path("notices"); }

    // The fake xdg-open first on the console's PATH, writing what it opens to opened().
    LaunchResult start(test::Variables variables) const {
        const std::string bin = dir_->path("bin");
        std::filesystem::create_directories(bin);
        std::filesystem::create_symlink(VANTREL_FAKE_XDG_OPEN, bin + "/xdg-open");
        variables.emplace_back("PATH", bin + ":" + std::getenv("PATH"));
        variables.emplace_back("FAKE_OPENED", opened());
        return test::StartConsole(variables, output());
    }

    // The last notice given.
    Notice lastNotice() const {
        const QStringList lines = Contents(notices() + ".details").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            const QStringList fields = lines[i].split(QLatin1Char('\t'));
            if (fields.size() == 3) {
                return {fields[0].toUInt(), fields[1], fields[2]};
            }
        }
        return {};
    }

    // The id of a notice given after the one numbered `before`, or 0.
    uint newNotice(uint before) const { return lastNotice().id > before ? lastNotice().id : 0; }

private slots:
    void initTestCase() {
        notifications_ = std::make_unique<FakeService>(QStringLiteral(VANTREL_FAKE_NOTIFICATIONS), notices());
        QVERIFY(notifications_->ready());
    }

    void cleanupTestCase() { notifications_.reset(); }

    void init() {
        dir_ = std::make_unique<test::TempDir>();
        QVERIFY(Control(QStringLiteral("Keep"), {true}));
        QVERIFY(Control(QStringLiteral("SetCapabilities"),
                        {QStringList{QStringLiteral("body"), QStringLiteral("actions")}}));
    }

    void cleanup() {
        std::ofstream(hold()).put('\n');
        Control(QStringLiteral("Close"), {lastNotice().id});
        QTRY_VERIFY(!ConsoleRunsFor(output()));
        dir_.reset();
    }

    // The ready notice as the notification protocol has it: a default action and "Open Folder", the desktop entry and
    // the category; until it is clicked or closed the console waits, without its window. Each click reaches its effect.
    void readyNoticeLeadsToTheMp3_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("fileManager"); // whether one offers org.freedesktop.FileManager1
        QTest::addColumn<QString>("opened");   // what xdg-open was asked to open: {mp3}, {folder}, or nothing
        QTest::addColumn<QString>("shown");    // what the file manager was asked to show
        QTest::newRow("click opens the MP3") << "default" << true << "{mp3}"
                                             << "";
        QTest::newRow("Open Folder shows it in the file manager") << "open-folder" << true << ""
                                                                  << "{uri}";
        QTest::newRow("Open Folder without a file manager opens the folder") << "open-folder" << false << "{folder}"
                                                                             << "";
    }

    void readyNoticeLeadsToTheMp3() {
        QFETCH(QString, action);
        QFETCH(bool, fileManager);
        QFETCH(QString, opened);
        QFETCH(QString, shown);
        std::unique_ptr<FakeService> manager;
        if (fileManager) {
            manager = std::make_unique<FakeService>(QStringLiteral(VANTREL_FAKE_FILE_MANAGER), this->shown());
            QVERIFY(manager->ready());
        }
        const uint before = lastNotice().id;
        QVERIFY(start({}).started);

        QTRY_VERIFY(newNotice(before) != 0);
        const Notice notice = lastNotice();
        QCOMPARE(notice.actions, QStringLiteral("default,Open,open-folder,Open Folder"));
        QCOMPARE(notice.hints,
                 QStringLiteral("category=transfer.complete;desktop-entry=org.example.Vantrel;urgency=1"));
        QTRY_VERIFY(ConsoleWindow().isEmpty());
        QVERIFY2(ConsoleRunsFor(output()), "the console did not wait for the click");

        QVERIFY(Control(QStringLiteral("Invoke"), {notice.id, action}));

        QTRY_VERIFY(!ConsoleRunsFor(output()));
        const QString mp3 = QString::fromStdString(output());
        const QString folder = QString::fromStdString(dir_->path());
        const QString uri = QUrl::fromLocalFile(mp3).toString(QUrl::FullyEncoded);
        const auto filled = [&](QString text) {
            return text.replace(QStringLiteral("{mp3}"), mp3)
                .replace(QStringLiteral("{folder}"), folder)
                .replace(QStringLiteral("{uri}"), uri);
        };
        QCOMPARE(Contents(this->opened()).trimmed(), filled(opened));
        QCOMPARE(Contents(this->shown()).trimmed(), filled(shown));
    }

    // A notice the user dismisses, or the server lets expire, releases the console.
    void closedNoticeEndsTheWait() {
        const uint before = lastNotice().id;
        QVERIFY(start({}).started);
        QTRY_VERIFY(newNotice(before) != 0);
        QTRY_VERIFY(ConsoleWindow().isEmpty());
        QVERIFY(ConsoleRunsFor(output()));

        QVERIFY(Control(QStringLiteral("Close"), {lastNotice().id}));

        QTRY_VERIFY(!ConsoleRunsFor(output()));
        QVERIFY(Contents(opened()).isEmpty());
    }

    // A server that offers no actions gets today's notice, and nothing waits for it.
    void serverWithoutActionsGetsThePlainNotice() {
        QVERIFY(Control(QStringLiteral("SetCapabilities"), {QStringList{QStringLiteral("body")}}));
        const uint before = lastNotice().id;
        QVERIFY(start({}).started);

        QTRY_VERIFY(newNotice(before) != 0);
        QCOMPARE(lastNotice().actions, QString());
        QCOMPARE(lastNotice().hints,
                 QStringLiteral("category=transfer.complete;desktop-entry=org.example.Vantrel;urgency=1"));
        QTRY_VERIFY(!ConsoleRunsFor(output()));
    }

    // A failed encoding is told in a critical notice with the encoder's last line, which brings its window forward
    // when clicked.
    void failureNoticeBringsTheWindowForward() {
        const uint before = lastNotice().id;
        QVERIFY(start({{"FAKE_STATUS", "3"}}).started);
        QString window;
        QTRY_VERIFY(!(window = ConsoleWindow()).isEmpty());
        QTRY_VERIFY(newNotice(before) != 0);
        const Notice notice = lastNotice();
        QCOMPARE(notice.actions, QStringLiteral("default,Show"));
        QCOMPARE(notice.hints, QStringLiteral("category=transfer.error;desktop-entry=org.example.Vantrel;urgency=2"));
        const QString told = Contents(notices()).section(QLatin1Char('\n'), -2, -2);
        QCOMPARE(told, QStringLiteral("Encoding SONG.mp3 failed\tfake: 100%\\nThe encoder ended with status 3."));
        QTRY_VERIFY(Property(window, "WM_STATE").contains(QStringLiteral("Iconic")));

        QVERIFY(Control(QStringLiteral("Invoke"), {notice.id, QStringLiteral("default")}));

        QTRY_VERIFY2(Property(window, "WM_STATE").contains(QStringLiteral("Normal")),
                     qPrintable(Property(window, "WM_STATE")));
        QTRY_COMPARE(Run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}), window);
        QVERIFY(ConsoleRunsFor(output()));
        closeAsAUserDoes(window);
        QTRY_VERIFY(!ConsoleRunsFor(output()));
    }

    // The failed window closed without a look at the notice: the notice, which would lead nowhere now, is taken back.
    void closingTheFailedWindowTakesItsNoticeBack() {
        const uint before = lastNotice().id;
        QVERIFY(start({{"FAKE_STATUS", "3"}}).started);
        QString window;
        QTRY_VERIFY(!(window = ConsoleWindow()).isEmpty());
        QTRY_VERIFY(newNotice(before) != 0);
        Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});

        closeAsAUserDoes(window);

        QTRY_VERIFY(!ConsoleRunsFor(output()));
        QVERIFY(Contents(notices() + ".details").contains(QStringLiteral("withdrawn %1").arg(lastNotice().id)));
    }

private:
    // The window manager asks the active window to close, as Alt+F4 does.
    static void closeAsAUserDoes(const QString& window) {
        QTRY_COMPARE(Run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}), window);
        Run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
    }
};

} // namespace vantrel

VANTREL_QTEST_MAIN(vantrel::ConsoleNoticesTest)
#include "ConsoleNoticesTest.moc"
