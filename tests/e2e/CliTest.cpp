#include "CliRun.h"

#include <EncoderRecords.h>
#include <Processes.h>
#include <RowName.h>
#include <core/ExitStatus.h>

#include <gtest/gtest.h>

#include <TempDir.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace vantrel {
namespace {

using namespace std::string_literals;
using Args = std::vector<std::string>;
using test::RunProgram;

const std::string Encoder = VANTREL_FAKE_ENCODER;

// Command-line mode of the real program, with the fake encoder stored as the program to start.
class CommandLineMode : public testing::Test {
protected:
    std::string inWork(const std::string& name) const { return home.work() + "/" + name; }
    // An input as a user has it: a file that is there and can be read (the fake encoder does not read it).
    std::string inputInWork(const std::string& name) const {
        test::WriteFile(inWork(name), "RIFF");
        return inWork(name);
    }

    test::CliHome home;
};

TEST_F(CommandLineMode, StoredL3ENCStartsWithTheExactVectorAndSavesTheChoice) {
    home.store("L3EncPath", Encoder);

    const test::Finished run = RunProgram({inputInWork("SONG.WAV")}, home);

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const auto records = test::WaitForRecords(home.records(), 1);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].argv,
              (Args{Encoder, inWork("SONG.WAV"), inWork("SONG.mp3"), "-br", "128000", "-sr", "44100"}));
    EXPECT_EQ(home.stored("DefaultEncoder"), RegValue{"L3ENC\0"s});
    EXPECT_EQ(home.stored("L3EncPath"), RegValue{Encoder + '\0'}) << "a found encoder is not written again";
}

TEST_F(CommandLineMode, SavedTOMPGDefaultStartsTOMPG) {
    home.store("TOMPGPath", Encoder);
    home.store("DefaultEncoder", "TOMPG");

    const test::Finished run = RunProgram({inputInWork("SONG.WAV")}, home);

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0) << run.errors;
    const auto records = test::WaitForRecords(home.records(), 1);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].argv, (Args{Encoder, inWork("SONG.WAV"), inWork("SONG.mp3"), "-B64"}));
    EXPECT_EQ(home.stored("DefaultEncoder"), RegValue{"TOMPG\0"s});
}

TEST_F(CommandLineMode, SeveralWordsMakeOneInputPath) {
    home.store("L3EncPath", Encoder);
    inputInWork("MY FAVOURITE SONG.WAV");

    const test::Finished run = RunProgram({inWork("MY"), "FAVOURITE", "SONG.WAV"}, home);

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0) << run.errors;
    const auto records = test::WaitForRecords(home.records(), 1);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].argv.at(1), inWork("MY FAVOURITE SONG.WAV"));
    EXPECT_EQ(records[0].argv.at(2), inWork("MY FAVOURITE SONG.mp3"));
}

TEST_F(CommandLineMode, ShellCharactersReachTheEncoderByteForByteAndRunNothing) {
    home.store("L3EncPath", Encoder);
    const std::string marker = inWork("ran");
    const std::string input = inWork("it's \"my\" song; touch " + marker + " | touch " + marker + " `touch " + marker +
                                     "` $(touch " + marker + ") *.wav");
    std::filesystem::create_directories(std::filesystem::path(input).parent_path());
    test::WriteFile(input, "RIFF");

    const test::Finished run = RunProgram({input}, home);

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0) << run.errors;
    const auto records = test::WaitForRecords(home.records(), 1);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].argv.at(1), input);
    EXPECT_EQ(records[0].argv.at(2), input.substr(0, input.size() - 3) + "mp3");
    ASSERT_TRUE(test::WaitUntilEnded(std::stoi(records[0].info.at("pid"))));
    EXPECT_NE(::access(marker.c_str(), F_OK), 0) << "a shell ran part of the path";
    EXPECT_EQ(test::WaitForRecords(home.records(), 2, std::chrono::milliseconds(0)).size(), 1U);
}

TEST_F(CommandLineMode, EncoderOutlivesTheProgram) {
    home.store("L3EncPath", Encoder);
    const std::string release = inWork("release");

    const test::Finished run = RunProgram({inputInWork("SONG.WAV")}, home, {"VANTREL_FAKE_ENCODER_HOLD=" + release});

    ASSERT_TRUE(run.ended) << "the program waited for the encoder";
    EXPECT_EQ(run.status, 0) << run.errors;
    const auto records = test::WaitForRecords(home.records(), 1);
    ASSERT_EQ(records.size(), 1U);
    const int pid = std::stoi(records[0].info.at("pid"));
    EXPECT_EQ(::kill(pid, 0), 0);
    test::WriteFile(release, "");
    EXPECT_TRUE(test::WaitUntilEnded(pid));
}

TEST_F(CommandLineMode, OutputNamingTheInputIsRefused) {
    home.store("L3EncPath", Encoder);

    const test::Finished run = RunProgram({inputInWork("SONG.mp3")}, home);

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, Code(ExitStatus::OutputIsInput));
    EXPECT_EQ(run.errors, "vantrel: Not starting the encoder: the output file " + inWork("SONG.mp3") +
                              " is the input file, and encoding would overwrite it.\n");
    EXPECT_TRUE(test::WaitForRecords(home.records(), 1, std::chrono::milliseconds(0)).empty());
    EXPECT_EQ(home.stored("DefaultEncoder"), RegValue{"L3ENC\0"s});
}

// Command-line mode must not need the window module at all; a window does, and its absence is said in one line.
TEST_F(CommandLineMode, ProgramWithoutTheWindowModule) {
    const std::string program = inWork("vantrel");
    std::filesystem::copy_file(test::ProgramPath(), program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    home.store("L3EncPath", Encoder);

    const test::Finished encoding =
        test::ProgramRun({program, inputInWork("SONG.WAV")}, home.environment(), home.root()).wait();
    // A platform that needs no display server, so that the window gets as far as the module.
    const test::Finished window =
        test::ProgramRun({program}, home.environment({"QT_QPA_PLATFORM=offscreen"}), home.root()).wait();

    ASSERT_TRUE(encoding.ended);
    EXPECT_EQ(encoding.status, 0) << encoding.errors;
    EXPECT_EQ(test::WaitForRecords(home.records(), 1).size(), 1U);
    ASSERT_TRUE(window.ended);
    EXPECT_NE(window.status, 0);
    EXPECT_EQ(
        window.errors.rfind("vantrel: cannot open the main window: the window module vantrel-gui.so is missing", 0), 0U)
        << window.errors;
    EXPECT_EQ(std::count(window.errors.begin(), window.errors.end(), '\n'), 1);
}

// Listening sockets that take every connection and never answer, as a stale ssh X forwarding does: an X display on
// an abstract UNIX socket (where libxcb looks first for ":N") and on TCP, and a Wayland socket.
class SilentDisplays {
public:
    SilentDisplays() {
        for (int number = 7392; number < 7492 && tcp_ < 0; ++number) {
            close(x_);
            x_ = Listen(AF_UNIX, "/tmp/.X11-unix/X" + std::to_string(number), true);
            tcp_ = x_ < 0 ? -1 : ListenTcp(6000 + number);
            display_ = number;
        }
        wayland_ = Listen(AF_UNIX, folder_.path("wayland-silent"), false);
        std::filesystem::create_directories(plugins() + "/platforms");
        test::WriteFile(plugins() + "/platforms/libqwayland-generic.so", "");
    }
    ~SilentDisplays() {
        for (const int fd : {x_, tcp_, wayland_}) {
            close(fd);
        }
    }
    SilentDisplays(const SilentDisplays&) = delete;
    SilentDisplays& operator=(const SilentDisplays&) = delete;

    // The environment of a row, "@X" standing for the silent display's number, "@" for this folder.
    std::vector<std::string> environment(std::vector<std::string> entries) const {
        for (std::string& entry : entries) {
            for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@X", std::to_string(display_)},
                                              std::pair<std::string, std::string>{"@", folder_.path()}}) {
                for (std::size_t at = entry.find(mark); at != std::string::npos; at = entry.find(mark)) {
                    entry.replace(at, mark.size(), value);
                }
            }
        }
        return entries;
    }
    std::string text(const std::string& pattern) const { return environment({pattern}).front(); }
    bool ready() const { return x_ >= 0 && tcp_ >= 0 && wayland_ >= 0; }

private:
    // A folder where Qt's Wayland plugin seems to be installed (QT_PLUGIN_PATH), so that the socket is asked.
    std::string plugins() const { return folder_.path("plugins"); }

    static void close(int fd) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    static int Listen(int family, const std::string& path, bool abstract) {
        sockaddr_un address{};
        address.sun_family = static_cast<sa_family_t>(family);
        path.copy(address.sun_path + (abstract ? 1 : 0), path.size());
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || ::listen(fd, 16) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    static int ListenTcp(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    test::TempDir folder_;
    int display_ = 0;
    int x_ = -1;
    int tcp_ = -1;
    int wayland_ = -1;
};

// A display that cannot be used, as the user's environment names it. Qt would abort the program, with a core dump,
// on one that does not answer, or wait forever on one that never answers; the program says why in one line instead,
// within the probe's bound, and command-line mode goes on as on a server.
struct DisplayCase {
    const char* name;
    std::vector<std::string> environment;
    std::string why;
    bool said;           // command-line mode says it too: a display was named, or a platform asked for
    bool withoutWayland; // only where Qt has no Wayland plugin installed
};

class UnusableDisplay : public CommandLineMode, public testing::WithParamInterface<DisplayCase> {
protected:
    SilentDisplays displays;
};

TEST_P(UnusableDisplay, IsSaidInOneLineWithoutAbortingOrHanging) {
    const DisplayCase& row = GetParam();
    if (row.withoutWayland && std::filesystem::exists(VANTREL_QT_PLUGIN_DIR "/platforms/libqwayland-generic.so")) {
        GTEST_SKIP() << "Qt's Wayland plugin is installed here";
    }
    ASSERT_TRUE(displays.ready());
    home.store("L3EncPath", Encoder);
    const std::vector<std::string> environment = home.environment(displays.environment(row.environment));
    const std::string why = displays.text(row.why);
    // Far past the probe's bound: the runs must end, and the line must be said, rather than wait for a display.
    constexpr std::chrono::seconds Ends{20};

    const test::Finished window = test::ProgramRun({test::ProgramPath()}, environment, home.root()).wait(Ends);
    const test::Finished encoding =
        test::ProgramRun({test::ProgramPath(), inputInWork("SONG.WAV")}, environment, home.root()).wait(Ends);

    ASSERT_TRUE(window.ended);
    EXPECT_EQ(window.status, Code(ExitStatus::NoWindow));
    EXPECT_EQ(window.errors, "vantrel: cannot open the main window: " + why + "\n");
    ASSERT_TRUE(encoding.ended);
    EXPECT_EQ(encoding.status, 0) << encoding.errors;
    std::string line = why;
    line.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(line.front())));
    EXPECT_EQ(encoding.errors, row.said ? "vantrel: " + line + ": going on without a display.\n" : "");
    EXPECT_EQ(test::WaitForRecords(home.records(), 1).size(), 1U);
}

// Display numbers far above any a test server takes; the Wayland socket is looked for in an empty folder.
const std::string WaylandPlugin = "QT_PLUGIN_PATH=@/plugins";

INSTANTIATE_TEST_SUITE_P(
    Displays, UnusableDisplay,
    testing::Values(
        DisplayCase{"None", {}, "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)", false, false},
        DisplayCase{"OnlyXAsked", {"QT_QPA_PLATFORM=xcb"}, "there is no display (DISPLAY is not set)", false, false},
        DisplayCase{"NoXServer", {"DISPLAY=:7391"}, "the display :7391 did not answer", true, false},
        DisplayCase{
            "NoXServerOverTcp", {"DISPLAY=127.0.0.1:7391"}, "the display 127.0.0.1:7391 did not answer", true, false},
        DisplayCase{"NoCompositor",
                    {"WAYLAND_DISPLAY=wayland-gone", "XDG_RUNTIME_DIR=/nonexistent", WaylandPlugin},
                    "the display wayland-gone did not answer",
                    true,
                    false},
        DisplayCase{"NoXServerNorCompositor",
                    {"DISPLAY=:7391", "WAYLAND_DISPLAY=/nonexistent/wayland-0", WaylandPlugin},
                    "the displays :7391 and /nonexistent/wayland-0 did not answer",
                    true,
                    false},
        DisplayCase{"SilentX", {"DISPLAY=:@X"}, "the display :@X did not answer", true, false},
        DisplayCase{"SilentXOverTcp", {"DISPLAY=127.0.0.1:@X"}, "the display 127.0.0.1:@X did not answer", true, false},
        DisplayCase{"SilentWayland",
                    {"WAYLAND_DISPLAY=@/wayland-silent", WaylandPlugin},
                    "the display @/wayland-silent did not answer",
                    true,
                    false},
        DisplayCase{"WaylandWithoutItsPlugin",
                    {"WAYLAND_DISPLAY=@/wayland-silent"},
                    "there is no display (DISPLAY is not set, and Qt has no wayland platform plugin here)",
                    true,
                    true},
        DisplayCase{"PlatformInCapitals",
                    {"QT_QPA_PLATFORM=XCB", "DISPLAY=:@X"},
                    "the display :@X did not answer",
                    true,
                    false},
        DisplayCase{"PlatformListWithOptions",
                    {"QT_QPA_PLATFORM=;Wayland:option=1;xcb:a:b", "DISPLAY=127.0.0.1:@X",
                     "WAYLAND_DISPLAY=@/wayland-silent", WaylandPlugin},
                    "the displays @/wayland-silent and 127.0.0.1:@X did not answer",
                    true,
                    false},
        DisplayCase{"PlatformWithoutAPlugin",
                    {"QT_QPA_PLATFORM=nosuchplatform"},
                    "there is no display (Qt has no nosuchplatform platform plugin here)",
                    true,
                    false}),
    test::RowName{});

// The processes whose parent is this one, as /proc tells it now.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        if (entry.path().filename().string().find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold anything, so the fields are counted from its end.
        const std::string stat = test::ReadAll((entry.path() / "stat").string());
        const std::size_t nameEnd = stat.rfind(')');
        char state = 0;
        int ppid = 0;
        if (nameEnd != std::string::npos && std::sscanf(stat.c_str() + nameEnd + 1, " %c %d", &state, &ppid) == 2 &&
            ppid == parent) {
            children.push_back(std::stoi(entry.path().filename().string()));
        }
    }
    return children;
}

// Whether the process runs: it is there, and not a zombie nobody has reaped yet.
bool Runs(pid_t pid) {
    const std::string stat = test::ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] != 'Z';
}

bool Eventually(const auto& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The display check asks an X server from a helper process, which waits on a silent display until the check's
// bound. A program killed meanwhile (a user's Ctrl-C, a launcher giving up) must take the helper along: it would
// otherwise stay connected to the display for good.
TEST_F(CommandLineMode, DisplayCheckHelperEndsWithAKilledProgram) {
    SilentDisplays displays;
    ASSERT_TRUE(displays.ready());
    test::ProgramRun window({test::ProgramPath()}, home.environment(displays.environment({"DISPLAY=:@X"})),
                            home.root());
    std::vector<pid_t> helpers;
    ASSERT_TRUE(Eventually([&] { return !(helpers = ChildrenOf(window.pid())).empty() || window.ended(); },
                           std::chrono::seconds(20)));
    ASSERT_FALSE(window.ended()) << "the program ended before its check had a helper";

    ::kill(window.pid(), SIGKILL);

    EXPECT_EQ(window.wait().status, 128 + SIGKILL);
    for (const pid_t helper : helpers) {
        EXPECT_TRUE(Eventually([&] { return !Runs(helper); }, std::chrono::seconds(10))) << "the helper runs on";
    }
}

// Whoever may write the window module, or a folder above it, may run code of theirs in the program; a module whose
// version entry is not code would be called into and crash it. So may whoever can replace a symbolic link on the way
// to it. Each is refused, named in the one line.
struct ModuleCase {
    const char* name;
    const char* module; // the stand-in: beside the program as vantrel-gui.so, or in {work}/lib when linked
    unsigned folderMode;
    unsigned moduleMode;
    int status;
    std::string errors;              // {folder} stands for the program's folder, {work} for the folder that holds it
    bool linked = false;             // vantrel-gui.so beside the program is a link, through each hop, to {work}/lib
    std::vector<unsigned> hops = {}; // the modes of {work}/hop1, hop2...: each holds a link on to the next
    bool othersLink = false;         // the link beside the program belongs to another user (only root can do that)
};

constexpr uid_t Nobody = 65534;

class ModuleLoader : public CommandLineMode, public testing::WithParamInterface<ModuleCase> {};

TEST_P(ModuleLoader, LoadsOnlyAModuleNobodyElseMayChange) {
    const ModuleCase& row = GetParam();
    if (row.othersLink && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a link to another user";
    }
    const std::string folder = inWork("bin");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(test::ProgramPath(), folder + "/vantrel");
    const std::string module = row.linked ? inWork("lib/vantrel-gui.so") : folder + "/vantrel-gui.so";
    std::filesystem::create_directories(inWork("lib"));
    std::filesystem::copy_file(row.module, module);
    ASSERT_EQ(::chmod(module.c_str(), row.moduleMode), 0);
    if (row.linked) {
        std::string link = folder + "/vantrel-gui.so";
        for (std::size_t hop = 1; hop <= row.hops.size(); ++hop) {
            const std::string next = "hop" + std::to_string(hop);
            std::filesystem::create_directories(inWork(next));
            std::filesystem::create_symlink("../" + next + "/vantrel-gui.so", link);
            link = inWork(next + "/vantrel-gui.so");
        }
        std::filesystem::create_symlink("../lib/vantrel-gui.so", link);
        if (row.othersLink) {
            ASSERT_EQ(::lchown((folder + "/vantrel-gui.so").c_str(), Nobody, Nobody), 0);
        }
        for (std::size_t hop = 1; hop <= row.hops.size(); ++hop) {
            ASSERT_EQ(::chmod(inWork("hop" + std::to_string(hop)).c_str(), row.hops[hop - 1]), 0);
        }
    }
    ASSERT_EQ(::chmod(folder.c_str(), row.folderMode), 0);

    const test::Finished window =
        test::ProgramRun({folder + "/vantrel"}, home.environment({"QT_QPA_PLATFORM=offscreen"}), home.root()).wait();

    ASSERT_TRUE(window.ended);
    EXPECT_EQ(window.status, row.status);
    std::string errors = row.errors;
    for (const auto& [mark, value] : {std::pair{std::string("{folder}"), folder}, {"{work}", home.work()}}) {
        for (std::size_t at = errors.find(mark); at != std::string::npos; at = errors.find(mark)) {
            errors.replace(at, mark.size(), value);
        }
    }
    EXPECT_EQ(window.errors, errors);
}

const std::string Refusing =
    "vantrel: cannot open the main window: refusing the window module {folder}/vantrel-gui.so: ";

INSTANTIATE_TEST_SUITE_P(
    Modules, ModuleLoader,
    testing::Values(ModuleCase{"OwnFolderIsTrusted", VANTREL_STAND_IN_MODULE, 0755, 0755, 42, ""},
                    ModuleCase{"StickyFolderIsTrusted", VANTREL_STAND_IN_MODULE, 01777, 0755, 42, ""},
                    ModuleCase{"FolderOthersMayWrite", VANTREL_STAND_IN_MODULE, 0777, 0755, 1,
                               Refusing + "the folder {folder} can be written by others (mode 0777)\n"},
                    ModuleCase{"FolderItsGroupMayWrite", VANTREL_STAND_IN_MODULE, 0775, 0755, 1,
                               Refusing + "the folder {folder} can be written by others (mode 0775)\n"},
                    ModuleCase{"ModuleOthersMayWrite", VANTREL_STAND_IN_MODULE, 0755, 0666, 1,
                               Refusing + "{folder}/vantrel-gui.so can be written by others (mode 0666)\n"},
                    ModuleCase{"VersionEntryIsData", VANTREL_STAND_IN_MODULE_DATA, 0755, 0755, 1,
                               Refusing + "its vantrel_module_version is not a function\n"},
                    ModuleCase{"LinkThroughClosedFolders", VANTREL_STAND_IN_MODULE, 0755, 0755, 42, "", true, {0755}},
                    ModuleCase{"LinkInAFolderOthersMayWrite", VANTREL_STAND_IN_MODULE, 0777, 0755, 1,
                               Refusing + "it is reached through the link {folder}/vantrel-gui.so, and the folder "
                                          "{folder} can be written by others (mode 0777)\n",
                               true},
                    ModuleCase{"OurLinkInAStickyFolder", VANTREL_STAND_IN_MODULE, 01777, 0755, 42, "", true},
                    ModuleCase{"OthersLinkInAStickyFolder",
                               VANTREL_STAND_IN_MODULE,
                               01777,
                               0755,
                               1,
                               Refusing + "it is reached through the link {folder}/vantrel-gui.so in the shared folder "
                                          "{folder}, and the link belongs to user 65534, neither root nor you\n",
                               true,
                               {},
                               true},
                    ModuleCase{"ChainWithALinkInAnOpenFolder",
                               VANTREL_STAND_IN_MODULE,
                               0755,
                               0755,
                               1,
                               Refusing + "it is reached through the link {work}/hop1/vantrel-gui.so, and the folder "
                                          "{work}/hop1 can be written by others (mode 0777)\n",
                               true,
                               {0777, 0755}}),
    test::RowName{});

// A FIFO nobody writes to at the store's path, or at its journal's beside a store that names an encoder: the program
// neither waits on it nor touches it, says so in one line and goes on as on a first start, here without a display:
// the bundled encoder is used, and the line about it does not claim it was remembered.
class FifoInTheSettings : public CommandLineMode, public testing::WithParamInterface<bool> {};

TEST_P(FifoInTheSettings, IsLeftAloneAndSaid) {
    const bool atJournal = GetParam();
    const std::string store = home.root() + "/config/vantrel/registry.sqlite3";
    if (atJournal) {
        home.store("L3EncPath", Encoder);
    } else {
        std::filesystem::create_directories(home.root() + "/config/vantrel");
    }
    const std::string fifo = store + (atJournal ? "-journal" : "");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string program = inWork("vantrel");
    std::filesystem::copy_file(test::ProgramPath(), program);
    std::filesystem::create_symlink(Encoder, inWork("vantrel-l3enc"));

    const test::Finished run = test::ProgramRun({program, inputInWork("SONG.WAV")}, home.environment(), home.root())
                                   .wait(std::chrono::seconds(20));

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "vantrel: Cannot use the settings: " + store +
                              " (or its journal) is not a settings file of Vantrel's, so it is left alone; going on "
                              "with the defaults, and nothing will be remembered.\n"
                              "vantrel: Cannot ask \"Where is L3ENC.EXE?\": there is no display to show the dialog "
                              "on. Using the bundled encoder " +
                              inWork("vantrel-l3enc") + "; it cannot be remembered.\n");
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    const auto records = test::WaitForRecords(home.records(), 1);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].argv.front(), inWork("vantrel-l3enc"));
}

INSTANTIATE_TEST_SUITE_P(Paths, FifoInTheSettings, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& row) { return row.param ? "Journal" : "Store"; });

struct RefusalCase {
    const char* name;
    std::string content; // the file's bytes; none: a FIFO that nobody writes to
    unsigned mode;
    int status;
    std::string line; // what stderr holds; %s stands for the encoder's path
};

class RefusedStart : public CommandLineMode, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedStart, GivesAClearLineAndKeepsTheStoredPath) {
    const std::string program = inWork("l3enc");
    if (GetParam().content.empty()) {
        ASSERT_EQ(::mkfifo(program.c_str(), GetParam().mode), 0);
    } else {
        test::WriteFile(program, GetParam().content, GetParam().mode);
    }
    home.store("L3EncPath", program);

    const test::Finished run = RunProgram({inputInWork("SONG.WAV")}, home);

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, GetParam().status);
    std::string line = GetParam().line;
    if (const std::size_t at = line.find("%s"); at != std::string::npos) {
        line.replace(at, 2, program);
    }
    EXPECT_EQ(run.errors, line);
    EXPECT_EQ(home.stored("L3EncPath"), RegValue{program + '\0'});
    EXPECT_EQ(home.stored("DefaultEncoder"), RegValue{"L3ENC\0"s});
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, RefusedStart,
    testing::Values(RefusalCase{"NotExecutable", "#!/bin/sh\n", 0644, Code(ExitStatus::LaunchRefused),
                                "vantrel: Cannot start the encoder %s: Permission denied\n"},
                    RefusalCase{"NotAProgram", "just text\n", 0755, Code(ExitStatus::LaunchRefused),
                                "vantrel: Cannot start the encoder %s: Exec format error\n"},
                    RefusalCase{"Fifo", "", 0755, Code(ExitStatus::LaunchRefused),
                                "vantrel: Cannot start the encoder %s: Permission denied\n"}),
    test::RowName{});

// A stored path may hold anything a file name can: in the one line that names it, a newline or an escape sequence
// is shown escaped instead of breaking the line or driving the terminal; other UTF-8 is shown as it is.
TEST_F(CommandLineMode, ControlCharactersInAPathAreEscapedInItsLine) {
    const std::string program = inWork("l3\nenc\x1b]0;owned\x07\xc3\xa9.exe");
    test::WriteFile(program, "#!/bin/sh\n", 0644);
    home.store("L3EncPath", program);

    const test::Finished run = RunProgram({inputInWork("SONG.WAV")}, home);

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "vantrel: Cannot start the encoder " + inWork("l3\\nenc\\e]0;owned\\x07\xc3\xa9.exe") +
                              ": Permission denied\n");
}

// Only "--help" or "--version" alone are options; any other argument text names the input, "--" first set aside.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> files; // made in the work folder, where the program starts
    int status;
    std::string output; // what stdout starts with
    std::string errors;
    std::vector<std::string> encoded; // the input and output the encoder received; empty: none started
};

class Arguments : public CommandLineMode, public testing::WithParamInterface<ArgumentCase> {};

TEST_P(Arguments, AreOptionsOnlyAloneAndOtherwiseNameTheInput) {
    const ArgumentCase& row = GetParam();
    home.store("L3EncPath", Encoder);
    for (const std::string& file : row.files) {
        test::WriteFile(inWork(file), "RIFF");
    }
    std::vector<std::string> command{test::ProgramPath()};
    command.insert(command.end(), row.arguments.begin(), row.arguments.end());

    const test::Finished run = test::ProgramRun(command, home.environment(), home.root(), {false, home.work()}).wait();

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.output.substr(0, row.output.size()), row.output) << run.output;
    EXPECT_EQ(run.errors, row.errors);
    const auto records = test::WaitForRecords(home.records(), 1,
                                              row.encoded.empty() ? std::chrono::seconds(0) : std::chrono::seconds(20));
    if (row.encoded.empty()) {
        EXPECT_TRUE(records.empty());
    } else {
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(std::vector<std::string>(records[0].argv.begin() + 1, records[0].argv.begin() + 3), row.encoded);
    }
}

// Every exit status is named in the usage, as in the man page and the README, in lines a terminal shows whole.
TEST_F(CommandLineMode, HelpNamesTheModesTheSettingsAndEveryStatus) {
    const test::Finished run = RunProgram({"--help"}, home);

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
    const std::string& usage = run.output;
    for (const char* part : {"vantrel WAVFILE", "vantrel -- WAVFILE", "registry.sqlite3", "\n  0  ", "\n  1  ",
                             "\n  2  ", "\n  3  ", "\n  4  ", "\n  5  "}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
    for (std::size_t start = 0, end = 0; start < usage.size(); start = end + 1) {
        end = std::min(usage.find('\n', start), usage.size());
        EXPECT_LE(end - start, 80U) << "wider than a terminal: " << usage.substr(start, end - start);
    }
    EXPECT_EQ(home.stored("DefaultEncoder"), RegValue{}) << "asking for help stores nothing";
}

const std::string Usage = "Usage: vantrel ";
const std::string Version = "vantrel " VANTREL_VERSION "\n";

INSTANTIATE_TEST_SUITE_P(
    Texts, Arguments,
    testing::Values(
        ArgumentCase{"Help", {"--help"}, {}, 0, Usage, "", {}},
        ArgumentCase{"Version", {"--version"}, {}, 0, Version, "", {}},
        ArgumentCase{"HelpWithMoreIsAPath", {"--help", "me"}, {"--help me"}, 0, "", "", {"--help me", "--helpmp3"}},
        ArgumentCase{"VersionAfterHelpIsAPath",
                     {"--help", "--version"},
                     {},
                     4,
                     "",
                     "vantrel: Nothing to encode: --help --version is not a readable file.\n",
                     {}},
        ArgumentCase{"DashesThenHelpNameTheFile", {"--", "--help"}, {"--help"}, 0, "", "", {"--help", "--hmp3"}},
        ArgumentCase{
            "DashesDroppedOnlyFirst", {"--", "--", "x.wav"}, {"-- x.wav"}, 0, "", "", {"-- x.wav", "-- x.mp3"}},
        ArgumentCase{"DashesLaterKept", {"a", "--", "b.wav"}, {"a -- b.wav"}, 0, "", "", {"a -- b.wav", "a -- b.mp3"}},
        ArgumentCase{"MissingInput",
                     {"GONE.WAV"},
                     {},
                     4,
                     "",
                     "vantrel: Nothing to encode: GONE.WAV is not a readable file.\n",
                     {}}),
    test::RowName{});

} // namespace
} // namespace vantrel
