// The real vantrel-console, started as Vantrel starts it, on an X server with a real window manager and a private
// session bus (tests/with-desktop): what the window manager and the desktop are told, not what Qt believes.
#include "ConsoleOnDesktop.h"

#include <platform/PosixProcessStarter.h>

#include <TempDir.h>
#include <WaveFiles.h>

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <QtTestMain.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

namespace {

using test::ConsoleRunsFor;
using test::ConsoleWindow;
using test::Contents;
using test::Program;
using test::Property;
using test::Run;
using test::RunsFor;
using test::Title;

// Half a second of a 440 Hz tone, 16-bit mono at 44100 Hz.
void WriteTone(const std::string& path) {
    // Half of 44100 is 22050 frames, which at two bytes each make 44100 bytes of samples.
    constexpr std::uint32_t Rate = 44100;
    constexpr std::uint32_t Frames = Rate / 2;
    std::string samples;
    // The phase is worked out in double, so `i / Rate` never truncates. Going through int16_t
    // first keeps the bits of the negative half of the wave, as -1 becomes 0xFFFF; converting a
    // negative double straight to an unsigned type is undefined.
    for (std::uint32_t i = 0; i < Frames; ++i)
        samples += test::LittleEndian(
            static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / Rate))), 2);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before an encoder is started on it.
    std::ofstream(path, std::ios::binary) << test::PcmWave(1, Rate, 16, Frames, samples);
}

} // namespace

// One notification service, its record and the focused window serve the whole run, while each test
// row gets a fresh folder. The output path in that folder therefore differs from test to test, and
// the tests find their own console by it.
class ConsoleOnTheDesktopTest : public QObject {
    Q_OBJECT

    test::TempDir shared_;
    // Declared after shared_, so it is destroyed first and the folder holding its record outlives
    // the service.
    QProcess notifications_;
    QWidget keeper_; // the window the user works in while encoders start
    std::unique_ptr<test::TempDir> dir_;

    std::string output() const { return dir_->path("SONG.mp3"); }
    // Passed to the encoder as FAKE_HOLD: it stays at 42% until a newline is written here, which
    // gives a test time to look at the window.
    std::string hold() const { return dir_->path("hold"); }
    // Lies in the shared folder, so notices pile up across tests; a test reads the last line,
    // compares with an earlier copy or looks for its own folder's name.
    std::string notices() const { return shared_.path("notices"); }

    LaunchResult start(const test::Variables& variables,
                       const std::string& encoder = VANTREL_CONSOLE_FAKE_ENCODER) const {
        return test::StartConsole(variables, output(), encoder);
    }

    bool keeperHasTheFocus() const {
        // Both sides are decimal window ids, so they can be compared as text.
        return Run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}) == QString::number(keeper_.winId());
    }

private slots:
    void initTestCase() {
        notifications_.start(QStringLiteral(VANTREL_FAKE_NOTIFICATIONS), {QString::fromStdString(notices())});
        // The service must have said it is ready before the first console starts, or an early
        // notice could find nobody to take it.
        QVERIFY(notifications_.waitForReadyRead(10000));
        QCOMPARE(notifications_.readLine().trimmed(), QByteArray("ready"));
        keeper_.setWindowTitle(QStringLiteral("Keeper"));
        keeper_.resize(200, 100);
        keeper_.show();
        keeper_.activateWindow();
        // The window manager grants the focus in its own time, hence the polling. The later focus
        // checks mean something only if the keeper had it to begin with.
        QTRY_VERIFY(keeperHasTheFocus());
    }

    void cleanupTestCase() {
        notifications_.kill();
        notifications_.waitForFinished();
    }

    void init() { dir_ = std::make_unique<test::TempDir>(); }

    void cleanup() {
        // A failed check returns from its test at once, perhaps with the encoder still held.
        // Releasing it here lets the console end before its folder is removed.
        std::ofstream(hold()).put('\n');
        QTRY_VERIFY(!ConsoleRunsFor(output()));
        dir_.reset();
    }

    void opensMinimizedWithoutTheFocusAndClosesWhenDone() {
        QVERIFY(start({{"FAKE_HOLD", hold()}}).started);

        QString window;
        // The condition is evaluated again on each try, so `window` ends up with the id from the
        // try that succeeded.
        QTRY_VERIFY(!(window = ConsoleWindow()).isEmpty());
        QTRY_COMPARE(Title(window), QStringLiteral("42% SONG.mp3 - L3ENC"));
        QVERIFY2(Property(window, "WM_STATE").contains(QStringLiteral("Iconic")), "not minimized");
        QVERIFY2(!Property(window, "_NET_WM_STATE").contains(QStringLiteral("SKIP_TASKBAR")), "no task-bar entry");
        QVERIFY2(Property(window, "_NET_WM_ICON").contains(QStringLiteral("=")), "no icon");
        QVERIFY(keeperHasTheFocus());

        std::ofstream(hold()).put('\n');

        QTRY_VERIFY(ConsoleWindow().isEmpty());
        QTRY_VERIFY(!ConsoleRunsFor(output()));
        // The record ends in a newline, so its last section is empty and the one before it is the
        // latest notice: "a\nb\n" gives "b".
        const QString notice = Contents(notices()).section(QLatin1Char('\n'), -2, -2);
        const QString folder = QString::fromStdString(dir_->path());
        QVERIFY2(notice.startsWith(QStringLiteral("SONG.mp3 is ready\tIn %1, ").arg(folder)), qPrintable(notice));
        QVERIFY(keeperHasTheFocus());
    }

    void failureStaysAndAsksForAttention() {
        QVERIFY(start({{"FAKE_STATUS", "3"}}).started);

        QString window;
        QTRY_VERIFY(!(window = ConsoleWindow()).isEmpty());
        QTRY_COMPARE(Title(window), QStringLiteral("Failed: SONG.mp3 - L3ENC"));
        QTRY_VERIFY2(Property(window, "_NET_WM_STATE").contains(QStringLiteral("DEMANDS_ATTENTION")),
                     qPrintable(Property(window, "_NET_WM_STATE")));
        QVERIFY(Property(window, "WM_STATE").contains(QStringLiteral("Iconic")));
        QVERIFY(keeperHasTheFocus());

        // Takes what follows the first equals sign: "_NET_WM_PID(CARDINAL) = 4242" gives "4242".
        const QString pid = Property(window, "_NET_WM_PID").section(QLatin1Char('='), 1).trimmed();
        // A failed console keeps its window until someone closes it, so the test ends it;
        // cleanup() then waits for it to go.
        QVERIFY(::kill(pid.toInt(), SIGTERM) == 0);
    }

    // Without a session bus the window still shows and closes, no notice is given, and no bus is started in its
    // place (libdbus would start one through dbus-launch, which keeps running and writes ~/.dbus).
    void noSessionBusNoNotice_data() {
        QTest::addColumn<std::optional<std::string>>("address");
        QTest::newRow("named bus not there") << std::optional<std::string>("unix:path=/nonexistent/vantrel-bus");
        QTest::newRow("none named") << std::optional<std::string>();
    }

    void noSessionBusNoNotice() {
        QFETCH(std::optional<std::string>, address);
        const QString before = Contents(notices());
        QVERIFY(start({{"DBUS_SESSION_BUS_ADDRESS", address}, {"FAKE_HOLD", hold()}}).started);
        QTRY_VERIFY(!ConsoleWindow().isEmpty());

        std::ofstream(hold()).put('\n');

        // Only once the console has gone can no further notice come from it, so the record is
        // compared after this.
        QTRY_VERIFY(!ConsoleRunsFor(output()));
        QCOMPARE(Contents(notices()), before);
        // This holds only where HOME had no .dbus folder before the test.
        QVERIFY(!std::filesystem::exists(std::filesystem::path(std::getenv("HOME")) / ".dbus"));
    }

    // A session bus whose daemon is stopped (a hung session) accepts connections and never answers: Qt's
    // accessibility bridge would wait on it before the window appears, and the notice after the encoder ends.
    void stalledSessionBus() {
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
        QVERIFY(daemon.waitForReadyRead(10000));
        // The address has to be read before the daemon is stopped, since a stopped process prints
        // nothing. The kernel still queues connections to its listening socket.
        const std::string address = daemon.readLine().trimmed().toStdString();
        QVERIFY(::kill(static_cast<pid_t>(daemon.processId()), SIGSTOP) == 0);
        const QString before = Contents(notices());

        QVERIFY(start({{"DBUS_SESSION_BUS_ADDRESS", address}, {"FAKE_HOLD", hold()}}).started);
        QString window;
        // By default the macro gives up after five seconds, so a console that sat out the usual
        // 25-second D-Bus timeout before showing its window would fail here.
        QTRY_VERIFY(!(window = ConsoleWindow()).isEmpty());
        QTRY_COMPARE(Title(window), QStringLiteral("42% SONG.mp3 - L3ENC"));
        std::ofstream(hold()).put('\n');

        QTRY_VERIFY(!ConsoleRunsFor(output()));
        QCOMPARE(Contents(notices()), before);
        ::kill(static_cast<pid_t>(daemon.processId()), SIGCONT);
        daemon.kill();
        daemon.waitForFinished();
    }

    // The console ended from outside while its window shows (a logout, a kill): its encoder, which ignores the
    // SIGHUP of its closing terminal, ends with it.
    void endingTheConsoleEndsTheEncoder_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("TERM") << SIGTERM;
        QTest::newRow("KILL") << SIGKILL;
    }

    void endingTheConsoleEndsTheEncoder() {
        QFETCH(int, signal);
        QVERIFY(start({{"FAKE_HOLD", hold()}, {"FAKE_NOHUP", "1"}, {"FAKE_CREATE", "1"}}).started);
        QString window;
        QTRY_VERIFY(!(window = ConsoleWindow()).isEmpty());
        QTRY_COMPARE(Title(window), QStringLiteral("42% SONG.mp3 - L3ENC"));
        const QString pid = Property(window, "_NET_WM_PID").section(QLatin1Char('='), 1).trimmed();

        QVERIFY(::kill(pid.toInt(), signal) == 0);

        // The encoder is looked for separately, since it could outlive a console that is already
        // gone.
        QTRY_VERIFY(!RunsFor(Program::Encoder, output()));
        QTRY_VERIFY(!ConsoleRunsFor(output()));
        // SIGKILL cannot be handled, so a console ended by it has no chance to remove the output;
        // just the TERM row requires it gone.
        if (signal != SIGKILL)
            QVERIFY(!std::filesystem::exists(output()));
    }

    // The bundled encoder writes 128 kbit/s where 144 was asked for; the user learns it from the notice alone.
    void noticeSaysWhichFormatWasWritten() {
        const std::string wave = dir_->path("song.wav");
        WriteTone(wave);
        // Goes past start() because the real encoder needs a wave file and explicit rates. MPEG-1
        // Layer III has 128 and 160 kbit/s but no 144.
        const LaunchResult result =
            PosixProcessStarter(VANTREL_CONSOLE_PROGRAM)
                .start(Launch{{VANTREL_L3ENC, wave, output(), "-br", "144000", "-sr", "44100"}, "L3ENC", output()});
        QVERIFY2(result.started, result.error.c_str());

        const QString folder = QString::fromStdString(dir_->path());
        // The doubled backslash stands for a backslash and an "n" in the record, which keeps a
        // notice of several lines on one.
        const QString expected = QStringLiteral("SONG.mp3 is ready\tWritten at 128 kbit/s: 144 kbit/s cannot be stored "
                                                "at 44100 Hz\\nIn %1, ")
                                     .arg(folder);
        QTRY_VERIFY2(Contents(notices()).contains(expected), qPrintable(Contents(notices())));
        QTRY_VERIFY(!ConsoleRunsFor(output()));
        QVERIFY(std::filesystem::file_size(output()) > 0);
    }

    void refusedStartShowsNoWindow() {
        const LaunchResult result = start({}, dir_->path("no-such-encoder"));

        QVERIFY(!result.started);
        QCOMPARE(QString::fromStdString(result.error), QString::fromLatin1(std::strerror(ENOENT)));
        // Waiting for the console to go comes first: checked earlier, the absence of a window
        // could just mean that it had not opened yet.
        QTRY_VERIFY(!ConsoleRunsFor(output()));
        QVERIFY(ConsoleWindow().isEmpty());
    }
};

} // namespace vantrel

VANTREL_QTEST_MAIN(vantrel::ConsoleOnTheDesktopTest)
#include "ConsoleDesktopTest.moc"
