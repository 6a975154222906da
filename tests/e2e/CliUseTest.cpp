// Command-line mode in each setting it is used in, with the real program under a private X server: stderr a
// terminal or not; a display that answers, one that does not, none; the encoder stored, bundled beside the program
// or nowhere. Each row checks the exit status, the lines on stderr, the windows that came up and what the settings
// hold afterwards. The locate dialog and the message boxes are answered by key, as a user would.
#include "CliRun.h"
#include "EncodeSupport.h"

#include <EncoderRecords.h>
#include <RowName.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

enum class Display { Reachable, SilentX, SilentWayland, Absent };
enum class Encoder { Stored, Refused, Bundled, MovedBundled, BundledInAnOpenFolder, Absent };
enum class Input { Wave, Missing, Folder };

// Where a run happens.
struct Setting {
    bool terminal; // stderr is a terminal
    Display display;
    Encoder encoder;
    Input input;
};

// What the user meets.
struct Outcome {
    int status;
    // stderr, one entry a line without "vantrel: "; {input}, {display}, {bundled}, {refused}, {bin} stand for the row's
    Args lines;
    Args windows;        // the titles that came up, in order: the locate dialog, message boxes
    std::string located; // the L3ENC setting afterwards: "{stored}", "{bundled}", "{picked}" or nothing
};

struct UseCase {
    const char* name;
    Setting setting;
    Outcome expected;
};

const std::string LocateTitle = "Where is L3ENC.EXE?";
const std::string NoDisplayToAsk = "Cannot ask \"Where is L3ENC.EXE?\": there is no display to show the dialog on. ";
const std::string UsingBundled = NoDisplayToAsk + "Using the bundled encoder {bundled}, and remembering it.";
const std::string OpenFolderRefused =
    NoDisplayToAsk +
    "The bundled encoder {bundled} is not used: the folder {bin} can be written by others (mode 0777). "
    "Start vantrel once on a desktop to choose the encoder, or install vantrel and its bundled "
    "encoders where only root and you can write.";
const std::string Remedy = NoDisplayToAsk + "Start vantrel once on a desktop to choose the encoder, or install the "
                                            "bundled encoders vantrel-l3enc and vantrel-tompg beside vantrel.";
const std::string NotLocated = "No encoder started: L3ENC.EXE was not located.";
const std::string SilentDisplay = "The display {display} did not answer: going on without a display.";
const std::string NotReadable = "Nothing to encode: {input} is not a readable file.";
const std::string LaunchRefused = "Cannot start the encoder {refused}: Permission denied";

// A display number no X server on this machine listens on, by socket file or abstract socket.
std::string SilentXDisplay() {
    std::ifstream sockets("/proc/net/unix");
    const std::string listening((std::istreambuf_iterator<char>(sockets)), std::istreambuf_iterator<char>());
    for (int number = 271;; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!fs::exists(socket) && listening.find(socket + "\n") == std::string::npos) {
            return ":" + std::to_string(number);
        }
    }
}

// A listening UNIX socket whose accept() never waits, in place of any socket an earlier row left there.
int ListenAt(const std::string& path) {
    ::unlink(path.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string Replaced(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values) {
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
            text.replace(at, key.size(), value);
        }
    }
    return text;
}

// A private home, and the program copied into a folder of its own with the window module beside it: the program
// looks for its bundled encoders in the folder it runs from.
class CommandLineUse : public testing::TestWithParam<UseCase> {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "run under tests/with-xvfb";
        xDisplay = display;
        fs::create_directories(bin());
        fs::copy_file(test::ProgramPath(), program());
        fs::create_symlink(fs::path(test::ProgramPath()).parent_path() / "vantrel-gui.so", bin() + "/vantrel-gui.so");
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
        fs::create_directories(home.work() + "/my encoders");
        fs::create_symlink(VANTREL_FAKE_ENCODER, picked());
    }

    std::string bin() const { return home.root() + "/bin"; }
    std::string program() const { return bin() + "/vantrel"; }
    std::string runtime() const { return home.root() + "/runtime"; }
    std::string picked() const { return home.work() + "/my encoders/l3enc"; }

    // Polls for the program's windows until it ends, answering each as the row's user does; gives their titles.
    // A window still up a while after its answer is answered again: on a loaded machine keys typed before the
    // dialog has settled can be lost.
    Args answerWindows(test::ProgramRun& run, const std::vector<std::string>& environment, bool pick) {
        Args seen;
        std::map<std::string, std::chrono::steady_clock::time_point> answered;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!run.ended() && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& title : {LocateTitle, std::string("Vantrel")}) {
                // Appended piece by piece: GCC 12 takes `"^" + std::string(...)` for an overlapping copy and warns.
                std::string pattern = "^";
                pattern += Escaped(title);
                pattern += '$';
                const std::string found =
                    test::Capture({"xdotool", "search", "--onlyvisible", "--name", pattern}, environment);
                const std::string window = found.substr(0, found.find('\n'));
                const auto now = std::chrono::steady_clock::now();
                const auto earlier = answered.find(window);
                if (window.empty() || (earlier != answered.end() && now - earlier->second < std::chrono::seconds(5))) {
                    continue;
                }
                if (earlier == answered.end()) {
                    seen.push_back(title);
                }
                answered[window] = now;
                answer(environment, window, title == LocateTitle, pick);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return seen;
    }

    // The locate dialog gets the picked path in its name field, or Escape; a message box gets Return.
    void answer(const std::vector<std::string>& environment, const std::string& window, bool locate, bool pick) {
        xdotool(environment, {"windowfocus", "--sync", window});
        if (locate && pick) {
            xdotool(environment, {"key", "ctrl+a"});
            xdotool(environment, {"type", "--delay", "20", picked()});
        }
        xdotool(environment, {"key", locate && !pick ? "Escape" : "Return"});
    }

    static std::string Escaped(const std::string& title) {
        std::string pattern;
        for (const char c : title) {
            pattern += std::string(std::strchr(".?*+()[]{}|^$\\", c) != nullptr ? "\\" : "") + c;
        }
        return pattern;
    }

    static void xdotool(const std::vector<std::string>& environment, const Args& arguments) {
        Args command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        int status = -1;
        test::Capture(command, environment, &status);
        EXPECT_EQ(status, 0) << command[1];
    }

    test::CliHome home;
    std::string xDisplay;
};

TEST_P(CommandLineUse, TellsTheUserWhereTheyAreAndStoresWhatWasLocated) {
    const Setting& where = GetParam().setting;
    const Outcome& expected = GetParam().expected;
    std::vector<std::string> extra{"XDG_RUNTIME_DIR=" + runtime()};
    const std::string silentX = SilentXDisplay();
    const std::string display = where.display == Display::SilentX ? silentX : "wayland-gone";
    switch (where.display) {
    case Display::Reachable:
        extra.insert(extra.end(), {"DISPLAY=" + xDisplay, "QT_QPA_PLATFORM=xcb"});
        break;
    case Display::SilentX:
        extra.push_back("DISPLAY=" + silentX);
        break;
    case Display::SilentWayland:
        // Asked only where Qt could use it: with its Wayland plugin, which a folder of Qt's plugin path seems to hold.
        fs::create_directories(home.root() + "/plugins/platforms");
        test::WriteFile(home.root() + "/plugins/platforms/libqwayland-generic.so", "");
        extra.insert(extra.end(), {"WAYLAND_DISPLAY=wayland-gone", "QT_PLUGIN_PATH=" + home.root() + "/plugins"});
        break;
    case Display::Absent:
        break;
    }
    std::vector<std::string> environment = home.environment(extra);
    // No session bus is named, though one listens where libdbus would look for it: neither the dialog nor a message
    // box may connect to it, nor start a bus of its own (which would write ~/.dbus and outlive the program).
    std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
    const auto runtimeEntry = std::find_if(environment.begin(), environment.end(), [](const std::string& entry) {
        return entry.starts_with("XDG_RUNTIME_DIR=");
    });
    ASSERT_NE(runtimeEntry, environment.end());
    const std::string busPath = runtimeEntry->substr(runtimeEntry->find('=') + 1) + "/bus";
    const int bus = ListenAt(busPath);
    ASSERT_GE(bus, 0);

    const std::string refused = home.work() + "/l3enc";
    const std::string bundled = bin() + "/vantrel-l3enc";
    switch (where.encoder) {
    case Encoder::Stored:
        home.store("L3EncPath", VANTREL_FAKE_ENCODER);
        break;
    case Encoder::Refused:
        test::WriteFile(refused, "#!/bin/sh\n", 0644);
        home.store("L3EncPath", refused);
        break;
    case Encoder::MovedBundled:
        home.store("L3EncPath", home.work() + "/moved/l3enc");
        [[fallthrough]];
    case Encoder::Bundled:
        fs::create_symlink(VANTREL_FAKE_ENCODER, bundled);
        break;
    case Encoder::BundledInAnOpenFolder:
        fs::permissions(bin(), fs::perms::all);
        fs::copy_file(VANTREL_FAKE_ENCODER, bundled);
        break;
    case Encoder::Absent:
        break;
    }

    std::string input = home.work() + "/SONG.WAV";
    if (where.input == Input::Wave) {
        test::WriteFile(input, "RIFF");
    } else if (where.input == Input::Missing) {
        input = home.work() + "/GONE.WAV";
    } else {
        input = home.work() + "/Music";
        fs::create_directories(input);
    }

    test::ProgramRun run({program(), input}, environment, home.root(), {where.terminal, {}});
    const Args windows =
        where.display == Display::Reachable ? answerWindows(run, environment, expected.located == "{picked}") : Args{};
    const test::Finished finished = run.wait();

    const std::map<std::string, std::string> values{{"{input}", input},
                                                    {"{display}", display},
                                                    {"{bundled}", bundled},
                                                    {"{refused}", refused},
                                                    {"{stored}", VANTREL_FAKE_ENCODER},
                                                    {"{picked}", picked()},
                                                    {"{bin}", bin()}};
    ASSERT_TRUE(finished.ended) << finished.errors;
    EXPECT_EQ(finished.status, expected.status);
    std::string lines;
    for (const std::string& line : expected.lines) {
        lines += "vantrel: " + Replaced(line, values) + "\n";
    }
    EXPECT_EQ(finished.errors, lines);
    EXPECT_EQ(windows, expected.windows);
    EXPECT_LT(::accept(bus, nullptr, nullptr), 0) << "a session bus that none named was connected to";
    ::close(bus);
    ::unlink(busPath.c_str());
    EXPECT_FALSE(fs::exists(home.root() + "/.dbus"));

    const std::string located = Replaced(expected.located, values);
    EXPECT_EQ(home.stored("L3EncPath"), located.empty() ? RegValue{} : RegValue{located + '\0'});
    EXPECT_EQ(home.stored("TOMPGPath"), RegValue{});
    EXPECT_EQ(home.stored("DefaultEncoder"), RegValue{std::string("L3ENC\0", 6)});
    const auto records = test::WaitForRecords(home.records(), 1, std::chrono::seconds(expected.status == 0 ? 20 : 0));
    if (expected.status == 0) {
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].argv, (Args{located, input, home.work() + "/SONG.mp3", "-br", "128000", "-sr", "44100"}));
    } else {
        EXPECT_TRUE(records.empty());
    }
}

constexpr bool Terminal = true;
constexpr bool NoTerminal = false;

INSTANTIATE_TEST_SUITE_P(
    Settings, CommandLineUse,
    testing::Values(
        // A terminal: lines on stderr; the dialog only when it is needed and a display answers.
        UseCase{"TerminalDisplayStored",
                {Terminal, Display::Reachable, Encoder::Stored, Input::Wave},
                {0, {}, {}, "{stored}"}},
        UseCase{"TerminalDisplayBundledStillAsks",
                {Terminal, Display::Reachable, Encoder::Bundled, Input::Wave},
                {0, {}, {LocateTitle}, "{picked}"}},
        UseCase{"TerminalDisplayAbsentCancelled",
                {Terminal, Display::Reachable, Encoder::Absent, Input::Wave},
                {1, {NotLocated}, {LocateTitle}, ""}},
        UseCase{"TerminalSilentDisplayStoredAsksNothing",
                {Terminal, Display::SilentX, Encoder::Stored, Input::Wave},
                {0, {}, {}, "{stored}"}},
        UseCase{"TerminalSilentDisplayBundled",
                {Terminal, Display::SilentX, Encoder::Bundled, Input::Wave},
                {0, {SilentDisplay, UsingBundled}, {}, "{bundled}"}},
        UseCase{"TerminalSilentDisplayAbsent",
                {Terminal, Display::SilentX, Encoder::Absent, Input::Wave},
                {1, {SilentDisplay, Remedy, NotLocated}, {}, ""}},
        UseCase{"TerminalSilentWaylandBundled",
                {Terminal, Display::SilentWayland, Encoder::Bundled, Input::Wave},
                {0, {SilentDisplay, UsingBundled}, {}, "{bundled}"}},
        UseCase{"TerminalNoDisplayStored",
                {Terminal, Display::Absent, Encoder::Stored, Input::Wave},
                {0, {}, {}, "{stored}"}},
        UseCase{"TerminalNoDisplayBundled",
                {Terminal, Display::Absent, Encoder::Bundled, Input::Wave},
                {0, {UsingBundled}, {}, "{bundled}"}},
        UseCase{"TerminalNoDisplayAbsent",
                {Terminal, Display::Absent, Encoder::Absent, Input::Wave},
                {1, {Remedy, NotLocated}, {}, ""}},
        UseCase{"TerminalDisplayMissingInput",
                {Terminal, Display::Reachable, Encoder::Stored, Input::Missing},
                {4, {NotReadable}, {}, "{stored}"}},
        // A file manager: stderr goes nowhere anyone reads, so every refusal comes up in a box as well.
        UseCase{
            "DesktopStored", {NoTerminal, Display::Reachable, Encoder::Stored, Input::Wave}, {0, {}, {}, "{stored}"}},
        UseCase{"DesktopBundledStillAsks",
                {NoTerminal, Display::Reachable, Encoder::Bundled, Input::Wave},
                {0, {}, {LocateTitle}, "{picked}"}},
        UseCase{"DesktopAbsentCancelled",
                {NoTerminal, Display::Reachable, Encoder::Absent, Input::Wave},
                {1, {NotLocated}, {LocateTitle, "Vantrel"}, ""}},
        UseCase{"DesktopLaunchRefused",
                {NoTerminal, Display::Reachable, Encoder::Refused, Input::Wave},
                {2, {LaunchRefused}, {"Vantrel"}, "{refused}"}},
        UseCase{"DesktopMissingInput",
                {NoTerminal, Display::Reachable, Encoder::Stored, Input::Missing},
                {4, {NotReadable}, {"Vantrel"}, "{stored}"}},
        UseCase{"DesktopFolderInputAsksNothing",
                {NoTerminal, Display::Reachable, Encoder::Absent, Input::Folder},
                {4, {NotReadable}, {"Vantrel"}, ""}},
        // No terminal and no display: a script or a service on a server.
        // The display is asked even so: on a desktop the encoder would get a console window.
        UseCase{"ServerSilentDisplayStored",
                {NoTerminal, Display::SilentX, Encoder::Stored, Input::Wave},
                {0, {SilentDisplay}, {}, "{stored}"}},
        UseCase{"ServerSilentDisplayBundled",
                {NoTerminal, Display::SilentX, Encoder::Bundled, Input::Wave},
                {0, {SilentDisplay, UsingBundled}, {}, "{bundled}"}},
        UseCase{"ServerSilentDisplayAbsent",
                {NoTerminal, Display::SilentX, Encoder::Absent, Input::Wave},
                {1, {SilentDisplay, Remedy, NotLocated}, {}, ""}},
        UseCase{"ServerSilentDisplayMissingInput",
                {NoTerminal, Display::SilentX, Encoder::Stored, Input::Missing},
                {4, {SilentDisplay, NotReadable}, {}, "{stored}"}},
        UseCase{"ServerNoDisplayStored",
                {NoTerminal, Display::Absent, Encoder::Stored, Input::Wave},
                {0, {}, {}, "{stored}"}},
        UseCase{"ServerNoDisplayBundled",
                {NoTerminal, Display::Absent, Encoder::Bundled, Input::Wave},
                {0, {UsingBundled}, {}, "{bundled}"}},
        UseCase{"ServerNoDisplayMovedEncoderGivesWayToTheBundled",
                {NoTerminal, Display::Absent, Encoder::MovedBundled, Input::Wave},
                {0, {UsingBundled}, {}, "{bundled}"}},
        UseCase{"ServerNoDisplayAbsent",
                {NoTerminal, Display::Absent, Encoder::Absent, Input::Wave},
                {1, {Remedy, NotLocated}, {}, ""}},
        // Whoever may write the folder would choose what runs, now and each time after once it was remembered.
        UseCase{"ServerNoDisplayBundledInAnOpenFolderIsNotUsed",
                {NoTerminal, Display::Absent, Encoder::BundledInAnOpenFolder, Input::Wave},
                {1, {OpenFolderRefused, NotLocated}, {}, ""}},
        UseCase{"ServerNoDisplayFolderInput",
                {NoTerminal, Display::Absent, Encoder::Bundled, Input::Folder},
                {4, {NotReadable}, {}, ""}}),
    test::RowName{});

// A first run on a server, from the build folder as it is: the bundled encoder found beside the program turns a
// WAV in a long folder name into an MP3 of the same length, and is remembered.
TEST(CommandLineOnAServer, FirstRunEncodesWithTheBundledEncoder) {
    test::CliHome home;
    const std::string folder = home.work() + "/Recordings of the spring concert in the old town hall, second night" +
                               "/Part two - the choir and the string quartet, with the encore";
    fs::create_directories(folder);
    const std::string input = folder + "/03 Song for the evening.wav";
    constexpr double Seconds = 2.0;
    test::WriteTone(input, Seconds, 48000, 2);

    const test::Finished run = test::RunProgram({input}, home);

    const std::string bundled = fs::canonical(test::ProgramPath()).parent_path() / "vantrel-l3enc";
    ASSERT_TRUE(run.ended);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors.substr(0, run.errors.find('\n') + 1),
              "vantrel: " + Replaced(UsingBundled, {{"{bundled}", bundled}}) + "\n");
    EXPECT_EQ(home.stored("L3EncPath"), RegValue{bundled + '\0'});
    ASSERT_TRUE(test::WaitUntilNoEncoderOn(input)) << "the encoder is still running";
    const test::Decoded decoded =
        test::DecodeWithMpg123(folder + "/03 Song for the evening.mp3", home.work() + "/decoded.wav");
    EXPECT_NEAR(decoded.seconds, Seconds, 0.06);
    EXPECT_EQ(decoded.samplerate, 44100);
}

} // namespace
} // namespace vantrel
