#include "EncoderRecords.h"

#include <core/WineFallback.h>

#include <RowName.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>

namespace vantrel {
namespace {

using Args = std::vector<std::string>;
using test::TempDir;
using test::WriteFile;

const Args Encoding{"/enc/L3ENC.EXE", "/w/my song.wav", "/w/my song.mp3", "-br", "128000", "-sr", "44100"};
const char* const NeedsWine = "it is a Windows program, and Wine is needed to run it (install the wine package)";

// Refuses the programs it is told to, as the system refuses a file it cannot execute.
struct RefusingStarter : ProcessStarter {
    std::set<std::string> refused;
    std::vector<Args> calls;
    LaunchResult start(const Args& argv) override {
        calls.push_back(argv);
        return refused.count(argv.at(0)) != 0 ? LaunchResult{false, "Permission denied"} : LaunchResult{true, {}};
    }
};

struct FakeWineTools : WineTools {
    std::set<std::string> windowsPrograms;
    std::map<std::string, std::string> onPath;
    std::map<std::string, std::string> translations; // a path not here is one winepath fails on
    std::string findOnPath(const std::string& name) const override {
        const auto found = onPath.find(name);
        return found == onPath.end() ? std::string{} : found->second;
    }
    std::optional<std::string> windowsPath(const std::string& path) const override {
        const auto found = translations.find(path);
        return found == translations.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    bool isWindowsProgram(const std::string& path) const override { return windowsPrograms.count(path) != 0; }
};

struct FallbackCase {
    const char* name;
    std::set<std::string> refused;
    bool windowsProgram;
    bool wineOnPath;
    bool winepathWorks;
    LaunchResult expected;
    std::vector<Args> calls;
};

class WineFallback : public testing::TestWithParam<FallbackCase> {
protected:
    RefusingStarter direct;
    FakeWineTools tools;
    WineFallbackStarter starter{direct, tools};
};

TEST_P(WineFallback, StartsWindowsEncodersThroughWine) {
    direct.refused = GetParam().refused;
    if (GetParam().windowsProgram) {
        tools.windowsPrograms = {Encoding[0]};
    }
    if (GetParam().wineOnPath) {
        tools.onPath = {{"wine", "/opt/wine/bin/wine"}};
    }
    if (GetParam().winepathWorks) {
        tools.translations = {{"/w/my song.wav", "D:\\my song.wav"}, {"/w/my song.mp3", "D:\\my song.mp3"}};
    }

    const LaunchResult launch = starter.start(Encoding);

    EXPECT_EQ(launch.started, GetParam().expected.started);
    EXPECT_EQ(launch.error, GetParam().expected.error);
    EXPECT_EQ(direct.calls, GetParam().calls);
}

Args ThroughWine(const std::string& input, const std::string& output) {
    return {"/opt/wine/bin/wine", Encoding[0], input, output, "-br", "128000", "-sr", "44100"};
}

// The rows' results come from functions: GCC 12 warns that the string of a result built in braces inside a row may
// be used uninitialized.
LaunchResult Started() {
    return {true, {}};
}

LaunchResult Refused(const std::string& why) {
    return {false, why};
}

INSTANTIATE_TEST_SUITE_P(
    Launches, WineFallback,
    testing::Values(FallbackCase{"DirectStartWorks", {}, true, true, true, Started(), {Encoding}},
                    FallbackCase{"RefusedWindowsProgramRunsInWine",
                                 {Encoding[0]},
                                 true,
                                 true,
                                 true,
                                 Started(),
                                 {Encoding, ThroughWine("D:\\my song.wav", "D:\\my song.mp3")}},
                    FallbackCase{"WinepathFailingGivesDriveZ",
                                 {Encoding[0]},
                                 true,
                                 true,
                                 false,
                                 Started(),
                                 {Encoding, ThroughWine("Z:\\w\\my song.wav", "Z:\\w\\my song.mp3")}},
                    FallbackCase{"NoWineSaysWhy", {Encoding[0]}, true, false, true, Refused(NeedsWine), {Encoding}},
                    FallbackCase{"NotAWindowsProgramKeepsTheRefusal",
                                 {Encoding[0]},
                                 false,
                                 true,
                                 true,
                                 Refused("Permission denied"),
                                 {Encoding}},
                    FallbackCase{"WineRefusedToo",
                                 {Encoding[0], "/opt/wine/bin/wine"},
                                 true,
                                 true,
                                 true,
                                 Refused("it is a Windows program, and Wine (/opt/wine/bin/wine) could not be started: "
                                         "Permission denied"),
                                 {Encoding, ThroughWine("D:\\my song.wav", "D:\\my song.mp3")}}),
    test::RowName{});

// Command-line mode passes the input as the user typed it, relative to the folder Wine also starts in.
TEST(WineFallbackPaths, RelativeAndEmptyNamesWithoutWinepath) {
    RefusingStarter direct;
    direct.refused = {"ENC.EXE"};
    FakeWineTools tools;
    tools.windowsPrograms = {"ENC.EXE"};
    tools.onPath = {{"wine", "/usr/bin/wine"}};
    WineFallbackStarter starter(direct, tools);

    ASSERT_TRUE(starter.start({"ENC.EXE", "song.wav", "", "-B64"}).started);

    std::string folder = "Z:" + std::filesystem::current_path().string();
    std::replace(folder.begin(), folder.end(), '/', '\\');
    ASSERT_EQ(direct.calls.size(), 2U);
    EXPECT_EQ(direct.calls[1], (Args{"/usr/bin/wine", "ENC.EXE", folder + "\\song.wav", "", "-B64"}));
}

struct MagicCase {
    const char* name;
    std::string content; // empty: no file at all
    bool windows;
};

class WindowsProgramCheck : public testing::TestWithParam<MagicCase> {};

TEST_P(WindowsProgramCheck, LooksAtTheFirstTwoBytes) {
    TempDir dir;
    const std::string program = dir.path() + "/L3ENC.EXE";
    if (!GetParam().content.empty()) {
        WriteFile(program, GetParam().content);
    }
    EXPECT_EQ(PosixWineTools().isWindowsProgram(program), GetParam().windows);
}

INSTANTIATE_TEST_SUITE_P(Files, WindowsProgramCheck,
                         testing::Values(MagicCase{"WindowsProgram", std::string("MZ\x90\0\3\0", 6), true},
                                         MagicCase{"JustTheMagic", "MZ", true}, MagicCase{"OneByte", "M", false},
                                         MagicCase{"LowerCase", "mz program", false},
                                         MagicCase{"ElfProgram",
                                                   "\x7f"
                                                   "ELF",
                                                   false},
                                         MagicCase{"Missing", "", false}),
                         test::RowName{});

TEST(WindowsProgramCheck, FolderIsNoProgram) {
    TempDir dir;
    EXPECT_FALSE(PosixWineTools().isWindowsProgram(dir.path()));
}

// Each test gets a PATH of its own folders only.
class PathTools : public testing::Test {
protected:
    PathTools() {
        if (const char* path = std::getenv("PATH")) {
            savedPath = path;
        }
    }
    ~PathTools() override { ::setenv("PATH", savedPath.c_str(), 1); }

    void usePath(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }
    std::string in(const std::string& name) const { return bin.path() + "/" + name; }

    std::string savedPath;
    TempDir bin;
    TempDir other;
    PosixWineTools tools;
};

TEST_F(PathTools, FindsTheFirstExecutableFile) {
    WriteFile(in("wine"), "#!/bin/sh\n", 0644);
    ::mkdir((other.path() + "/wine").c_str(), 0755);
    TempDir third;
    WriteFile(third.path() + "/wine", "#!/bin/sh\n", 0755);
    WriteFile(third.path() + "/winepath", "#!/bin/sh\n", 0755);
    WriteFile(in("winepath"), "#!/bin/sh\n", 0755);
    usePath(bin.path() + ":" + other.path() + ":" + third.path());

    EXPECT_EQ(tools.findOnPath("wine"), third.path() + "/wine") << "a file without x or a folder is no program";
    EXPECT_EQ(tools.findOnPath("winepath"), in("winepath"));
    EXPECT_EQ(tools.findOnPath("wineserver"), "");
}

struct WinepathCase {
    const char* name;
    // The body of a fake winepath; empty: none on PATH. %r names a folder that lasts as long as the test.
    std::string script;
    std::optional<std::string> expected;
};

class Winepath : public PathTools, public testing::WithParamInterface<WinepathCase> {};

TEST_P(Winepath, GivesItsFirstLineOrNothing) {
    std::string script = GetParam().script;
    if (const std::size_t at = script.find("%r"); at != std::string::npos) {
        script.replace(at, 2, other.path());
    }
    if (!script.empty()) {
        WriteFile(in("winepath"), "#!/bin/sh\n" + script, 0755);
    }
    usePath(bin.path());

    EXPECT_EQ(tools.windowsPath("/w/my song.wav"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Winepath,
    testing::Values(WinepathCase{"FirstLineOfItsOutput", "printf 'X:%s|%s\\nsecond line\\n' \"$1\" \"$2\"\n",
                                 "X:-w|/w/my song.wav"},
                    WinepathCase{"FailureStatus", "printf '%s\\n' 'X:\\my song.wav'; exit 1\n", std::nullopt},
                    WinepathCase{"NoOutput", "exit 0\n", std::nullopt}, WinepathCase{"NotOnPath", "", std::nullopt},
                    // The wineserver that winepath starts keeps our pipe open after winepath has ended.
                    WinepathCase{"PipeHeldAfterItEnds",
                                 "(while [ -d '%r' ]; do sleep 0.05; done) &\nprintf '%s\\n' 'X:\\my song.wav'\n",
                                 "X:\\my song.wav"}),
    test::RowName{});

} // namespace
} // namespace vantrel
