// The real vantrel-console over the real vantrel-l3enc, started as launchers and service managers start programs
// and with its window module missing or refused, on a private desktop (tests/with-desktop) with a notification
// service of the test's own: whatever it lacks, the MP3 is written, and a desktop user is told what happened.
#include <CliRun.h>
#include <EncodeSupport.h>
#include <EncoderRecords.h>
#include <Processes.h>
#include <RowName.h>
#include <TempDir.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vantrel::console {
namespace {

namespace fs = std::filesystem;
using test::Streams;

constexpr double ToneSeconds = 2.0;

// The fake notification service (FakeNotifications.cpp) for the whole program, on the private session bus.
class Notifications {
public:
    Notifications() {
        const test::StartedServer server = test::StartServer({VANTREL_FAKE_NOTIFICATIONS, record()}, STDOUT_FILENO);
        pid_ = server.pid;
        ready_ = server.said == "ready";
    }
    ~Notifications() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;

    bool ready() const { return ready_; }
    // Sets what GetCapabilities gives from now on ("body,actions"), as the server's settings would.
    static bool Offer(const std::string& capabilities, const std::vector<std::string>& environment) {
        int status = -1;
        test::Capture({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.Notifications", "/control",
                       "org.example.FakeNotifications.SetCapabilities", "array:string:" + capabilities},
                      environment, &status);
        return status == 0;
    }
    // Every notice so far, a "SUMMARY<TAB>BODY" line each.
    std::string record() const { return folder_.path("notices"); }

private:
    test::TempDir folder_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

enum class Setting {
    Server,            // no display named
    Desktop,           // the private desktop's display and session bus
    DesktopStoppedBus, // that display, and a session bus whose daemon is stopped (a hung session)
};

// A session bus of its own whose daemon is stopped: it takes connections and never answers.
class StoppedBus {
public:
    StoppedBus() {
        const test::StartedServer server = test::StartServer(
            {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address"}, STDOUT_FILENO);
        pid_ = server.pid;
        address_ = server.said;
        if (pid_ > 0) {
            ::kill(pid_, SIGSTOP);
        }
    }
    ~StoppedBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    StoppedBus(const StoppedBus&) = delete;
    StoppedBus& operator=(const StoppedBus&) = delete;

    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

enum class WindowModule { Present, Missing, Refused };

struct ConsoleRun {
    std::string name;
    test::Streams streams;
    Setting setting;
    WindowModule module;
    bool waveInput; // otherwise a text file the encoder refuses
    int status;     // the console's
    // Its stderr, when caught, and each notice given during the run: "*" stands for any text, {bin} for the
    // console's folder, {work} for the output's.
    std::string errors;
    std::vector<std::string> notices;
    std::string folder = "work";               // the output's, under the test's own
    std::string capabilities = "body,actions"; // what the notification service offers, as the fake does at its start
};

class ConsoleKeepsTheEncoding : public testing::TestWithParam<ConsoleRun> {
protected:
    static void SetUpTestSuite() { notifications_ = new Notifications; }
    static void TearDownTestSuite() {
        delete notifications_;
        notifications_ = nullptr;
    }

    // The console to run: the build's own, or a copy in a folder of its own, without its window module or with one
    // that others may write.
    std::string console(WindowModule module) const {
        if (module == WindowModule::Present) {
            return VANTREL_CONSOLE_PROGRAM;
        }
        fs::create_directories(bin());
        fs::copy_file(VANTREL_CONSOLE_PROGRAM, bin() + "/vantrel-console");
        if (module == WindowModule::Refused) {
            const std::string copy = bin() + "/vantrel-console-window.so";
            fs::copy_file(VANTREL_CONSOLE_WINDOW_MODULE, copy);
            ::chmod(copy.c_str(), 0666);
        }
        return bin() + "/vantrel-console";
    }

    // Ours, without a display on a server, with another session bus when one is given.
    static std::vector<std::string> Environment(Setting setting, const std::string& bus) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const bool display = text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=") ||
                                 text.starts_with("QT_QPA_PLATFORM=");
            const bool busNamed = text.starts_with("DBUS_SESSION_BUS_ADDRESS=");
            if ((!display || setting != Setting::Server) && (!busNamed || bus.empty())) {
                environment.push_back(text);
            }
        }
        if (!bus.empty()) {
            environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
        }
        return environment;
    }

    std::string bin() const { return dir_.path("bin"); }
    std::string work() const { return dir_.path(GetParam().folder); }

    static Notifications* notifications_;
    test::TempDir dir_;
};

Notifications* ConsoleKeepsTheEncoding::notifications_ = nullptr;

std::string Replaced(std::string text, const std::string& mark, const std::string& value) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
        text.replace(at, mark.size(), value);
    }
    return text;
}

// Whether the text is the pattern, each "*" in it standing for any run of characters.
bool Matches(std::string_view text, std::string_view pattern) {
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos) {
        return text == pattern;
    }
    if (text.substr(0, star) != pattern.substr(0, star)) {
        return false;
    }
    for (std::size_t rest = star; rest <= text.size(); ++rest) {
        if (Matches(text.substr(rest), pattern.substr(star + 1))) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST_P(ConsoleKeepsTheEncoding, WritesTheMp3AndTellsTheDesktopUser) {
    VANTREL_SKIP_WITHOUT("mpg123");
    const ConsoleRun& row = GetParam();
    ASSERT_TRUE(notifications_->ready());
    fs::create_directories(work());
    const std::string input = work() + "/song.wav";
    const std::string output = work() + "/SONG.mp3";
    test::Tone tone;
    tone.seconds = ToneSeconds;
    const double level = row.waveInput ? test::WriteTone(input, tone) : 0;
    if (!row.waveInput) {
        test::WriteFile(input, "not a wave\n");
    }
    const std::size_t noticesBefore = Lines(test::ReadAll(notifications_->record())).size();
    std::optional<StoppedBus> stopped;
    if (row.setting == Setting::DesktopStoppedBus) {
        ASSERT_FALSE(stopped.emplace().address().empty());
    }
    test::EncoderStart start;
    start.streams = row.streams;
    start.environment = Environment(row.setting, stopped ? stopped->address() : std::string());
    ASSERT_TRUE(Notifications::Offer(row.capabilities, Environment(Setting::Desktop, {})));

    const test::EncoderExit exit = test::RunEncoder(console(row.module),
                                                    {"--encoder-name", "L3ENC", "--output", output, "--", VANTREL_L3ENC,
                                                     input, output, "-br", "128000", "-sr", "44100"},
                                                    start);

    EXPECT_EQ(exit.status, row.status) << exit.errors;
    if (row.streams == Streams::Captured) {
        EXPECT_TRUE(Matches(exit.errors, Replaced(row.errors, "{bin}", bin()))) << exit.errors;
    }
    if (row.status == 0) {
        const test::Decoded decoded = test::DecodeWithMpg123(output, work() + "/decoded.wav");
        EXPECT_NEAR(decoded.seconds, ToneSeconds, 0.06);
        EXPECT_NEAR(decoded.rmsDb, level, 1.0) << "dB below full scale";
    } else {
        EXPECT_FALSE(fs::exists(output));
    }
    const std::vector<std::string> all = Lines(test::ReadAll(notifications_->record()));
    const std::vector<std::string> notices(all.begin() + static_cast<std::ptrdiff_t>(noticesBefore), all.end());
    ASSERT_EQ(notices.size(), row.notices.size()) << test::ReadAll(notifications_->record());
    for (std::size_t i = 0; i < notices.size(); ++i) {
        EXPECT_TRUE(Matches(notices[i], Replaced(Replaced(row.notices[i], "{bin}", bin()), "{work}", work())))
            << notices[i];
    }
}

const std::string NoWindow = "SONG.mp3: no encoder window\tIt is being encoded all the same; you will be told here "
                             "when it is done.\\n";
const std::string Missing = "the console window module vantrel-console-window.so is missing from {bin} and {bin}/*";
const std::string Refused = "refusing the console window module {bin}/vantrel-console-window.so: "
                            "{bin}/vantrel-console-window.so can be written by others (mode 0666)";
const std::string WithoutAWindow = "vantrel-console: encoding SONG.mp3 without a window: ";
const std::string Ready = "SONG.mp3 is ready\tIn {work}, *";
// Folders whose names a server that shows markup in bodies would take for markup, and what it must be given instead.
const std::string MarkupFolder = "Tom's \"q&r\" <b>BOLD</b> <i>it</i>";
const std::string MarkupEscaped = "Tom&#39;s &quot;q&amp;r&quot; &lt;b&gt;BOLD&lt;/b&gt; &lt;i&gt;it&lt;/i&gt;";

INSTANTIATE_TEST_SUITE_P(
    Runs, ConsoleKeepsTheEncoding,
    testing::Values(
        // Its stop-request pipe landed on descriptors 1 and 2, and the encoder's first line stopped it.
        ConsoleRun{"OutputsClosed", Streams::OutputsClosed, Setting::Server, WindowModule::Present, true, 0, "", {}},
        ConsoleRun{"EveryStreamClosed", Streams::AllClosed, Setting::Server, WindowModule::Present, true, 0, "", {}},
        // The encoder's output, passed on to a stderr nobody reads any more, ended the console by SIGPIPE.
        ConsoleRun{
            "ErrorsReaderGone", Streams::ErrorsReaderGone, Setting::Server, WindowModule::Present, true, 0, "", {}},
        ConsoleRun{"OutputsClosedOnADesktop",
                   Streams::OutputsClosed,
                   Setting::Desktop,
                   WindowModule::Present,
                   true,
                   0,
                   "",
                   {Ready}},
        ConsoleRun{"WindowModuleMissing",
                   Streams::Captured,
                   Setting::Desktop,
                   WindowModule::Missing,
                   true,
                   0,
                   WithoutAWindow + Missing,
                   {NoWindow + "The console window module vantrel-console-window.so is missing from {bin} and {bin}/*.",
                    Ready}},
        ConsoleRun{"WindowModuleRefused",
                   Streams::Captured,
                   Setting::Desktop,
                   WindowModule::Refused,
                   true,
                   0,
                   WithoutAWindow + Refused + "\n*",
                   {NoWindow + "Refusing the console window module {bin}/vantrel-console-window.so: "
                               "{bin}/vantrel-console-window.so can be written by others (mode 0666).",
                    Ready}},
        // Neither the notices nor the encoding wait for a bus that takes connections and never answers.
        ConsoleRun{"WindowModuleMissingOnAStoppedBus",
                   Streams::Captured,
                   Setting::DesktopStoppedBus,
                   WindowModule::Missing,
                   true,
                   0,
                   "vantrel-console: The session bus did not answer: going on without it.\n" + WithoutAWindow + Missing,
                   {}},
        ConsoleRun{"FailureWithoutTheWindowModule",
                   Streams::Captured,
                   Setting::Desktop,
                   WindowModule::Missing,
                   false,
                   1,
                   WithoutAWindow + Missing,
                   {NoWindow + "*", "Encoding SONG.mp3 failed\tvantrel-l3enc: *\\nThe encoder ended with status 1."}},
        // The folder's name and the encoder's last line, which names the input in it, are shown as they are.
        ConsoleRun{"MarkupInTheFolderEscapedForBodyMarkup",
                   Streams::Captured,
                   Setting::Desktop,
                   WindowModule::Missing,
                   true,
                   0,
                   WithoutAWindow + Missing,
                   {NoWindow + "*", "SONG.mp3 is ready\tIn */" + MarkupEscaped + ", *"},
                   MarkupFolder,
                   "body,body-markup,actions"},
        ConsoleRun{"MarkupInTheFolderAsItIsWithoutBodyMarkup",
                   Streams::Captured,
                   Setting::Desktop,
                   WindowModule::Missing,
                   true,
                   0,
                   WithoutAWindow + Missing,
                   {NoWindow + "*", Ready},
                   MarkupFolder},
        ConsoleRun{"MarkupInTheEncodersLineEscapedForBodyMarkup",
                   Streams::Captured,
                   Setting::Desktop,
                   WindowModule::Missing,
                   false,
                   1,
                   WithoutAWindow + Missing,
                   {NoWindow + "*", "Encoding SONG.mp3 failed\tvantrel-l3enc: cannot read */" + MarkupEscaped +
                                        "/song.wav: Format not recognised.\\nThe encoder ended with status 1."},
                   MarkupFolder,
                   "body,body-markup"}),
    test::RowName{});

} // namespace
} // namespace vantrel::console
