/*
 * Tests starting Windows encoders through Wine on two levels. WineFallbackStarter runs against
 * fakes: RefusingStarter records the launches it gets and refuses chosen programs, and
 * FakeWineTools answers from maps, so these tests start no encoder. PosixWineTools then runs
 * against real files, folders, environment variables and small shell scripts that play wine and
 * winepath. Most cases are table rows, and the fixtures that change the process's folder or PATH
 * set it back in their destructors.
 */
#include <EncoderRecords.h>

#include <platform/PosixWineTools.h>

#include <RowName.h>
#include <WindowsPrograms.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {
namespace {

using Args = std::vector<std::string>;
using test::TempDir;
using test::WriteFile;

// The file names hold spaces, so a launch that split or quoted its arguments would show up in the
// compared vectors.
const Args Encoding{"/enc/L3ENC.EXE", "/w/my song.wav", "/w/my song.mp3", "-br", "128000", "-sr", "44100"};
const char* const NeedsWine = "it is a Windows program, and Wine is needed to run it (install the wine package)";
const char* const NeedsWine32 = "it is a 32-bit Windows program, and this Wine runs only 64-bit ones (install wine32: "
                                "as root, dpkg --add-architecture i386 && apt-get update && apt-get install "
                                "wine32:i386)";
const char* const CannotRunDos = "it is a DOS or 16-bit Windows program (or a damaged one), which Wine cannot run here";

// Refuses the programs it is told to, as the system refuses a file it cannot execute.
struct RefusingStarter : ProcessStarter {
    std::set<std::string> refused;
    std::vector<Launch> calls;
    // Records the launch before deciding, so a refused attempt is in calls too: an encoder that
    // falls back to Wine leaves two entries, the direct one first.
    LaunchResult start(const Launch& launch) override {
        calls.push_back(launch);
        return refused.count(launch.argv.at(0)) != 0 ? LaunchResult{false, "Permission denied"}
                                                     : LaunchResult{true, {}};
    }
};

struct FakeWineTools : WineTools {
    std::map<std::string, WindowsProgram> programs;
    std::map<std::string, std::string> onPath;
    std::map<std::string, std::string> translations; // a path not here is one winepath fails on
    bool wine32 = true;
    std::string folder = "/elsewhere"; // where the process runs: a relative path is taken from it, an absolute never
    mutable std::vector<Args> winepathRuns;
    std::string findOnPath(const std::string& name) const override {
        const auto found = onPath.find(name);
        return found == onPath.end() ? std::string{} : found->second;
    }
    // All or nothing: the first path without a translation fails the whole run, and names already
    // converted are dropped. The run is noted before that, so failed runs count too.
    std::optional<Args> windowsPaths(const Args& paths) const override {
        winepathRuns.push_back(paths);
        Args result;
        for (const std::string& path : paths) {
            const auto found = translations.find(path);
            if (found == translations.end()) {
                return std::nullopt;
            }
            result.push_back(found->second);
        }
        return result;
    }
    WindowsProgram inspect(const std::string& path) const override {
        const auto found = programs.find(path);
        return found == programs.end() ? WindowsProgram::None : found->second;
    }
    bool runs32Bit(const std::string&) const override { return wine32; }
    std::string currentFolder() const override { return folder; }
};

// The fields from refused to winepathWorks set up the fakes, expected is what start must return,
// and calls lists the argument vectors the direct starter must have received, in order.
struct FallbackCase {
    const char* name;
    std::set<std::string> refused;
    WindowsProgram program;
    bool wineOnPath;
    bool wine32;
    bool winepathWorks;
    LaunchResult expected;
    std::vector<Args> calls;
};

class WineFallback : public testing::TestWithParam<FallbackCase> {
protected:
    // Declared before starter because members are built in this order and starter takes both. The
    // test fills them in after starter exists, so the rows pass only if starter consults these
    // very objects, not copies.
    RefusingStarter direct;
    FakeWineTools tools;
    WineFallbackStarter starter{direct, tools};
};

TEST_P(WineFallback, StartsWindowsEncodersThroughWine) {
    const FallbackCase& row = GetParam();
    direct.refused = row.refused;
    tools.programs = {{Encoding[0], row.program}};
    tools.wine32 = row.wine32;
    if (row.wineOnPath) {
        tools.onPath = {{"wine", "/opt/wine/bin/wine"}};
    }
    if (row.winepathWorks) {
        tools.translations = {{"/w/my song.wav", "D:\\my song.wav"}, {"/w/my song.mp3", "D:\\my song.mp3"}};
    }

    const LaunchResult launch = starter.start(Launch{Encoding, "L3ENC", "/w/my song.mp3"});

    EXPECT_EQ(launch.started, row.expected.started);
    EXPECT_EQ(launch.error, row.expected.error);
    std::vector<Args> calls;
    for (const Launch& call : direct.calls) {
        calls.push_back(call.argv);
        EXPECT_EQ(call.encoderName, "L3ENC") << "what the console shows stays the encoder's, also through Wine";
        EXPECT_EQ(call.outputPath, "/w/my song.mp3");
    }
    EXPECT_EQ(calls, row.calls);
    EXPECT_LE(tools.winepathRuns.size(), 1U) << "both names are converted in one run of winepath";
}

// Wine goes in front and only the two file names change: the encoder's own path keeps its Unix
// form, and the options follow as they were.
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

// The row the others are varied from: the direct start is refused, then Wine gets the converted
// names. With wine32 false it also shows that a 64-bit program does not need it. It reads Encoding
// while being initialized, so it has to stay below it in the file.
const FallbackCase Through64{"RefusedWindowsProgramRunsInWine",
                             {Encoding[0]},
                             WindowsProgram::X86_64,
                             true,
                             false,
                             true,
                             Started(),
                             {Encoding, ThroughWine("D:\\my song.wav", "D:\\my song.mp3")}};

FallbackCase With(FallbackCase row, const char* name) {
    row.name = name;
    return row;
}

// In DirectStartWorks the program is 32-bit and wine32 is false, yet the start succeeds: once the
// system accepts the program, neither its kind nor the state of Wine matters, and calls holds that
// one launch.
INSTANTIATE_TEST_SUITE_P(
    Launches, WineFallback,
    testing::Values(
        FallbackCase{"DirectStartWorks", {}, WindowsProgram::X86, true, false, true, Started(), {Encoding}}, Through64,
        [] {
            FallbackCase row = With(Through64, "ThirtyTwoBitRunsWhereWineCan");
            row.program = WindowsProgram::X86;
            row.wine32 = true;
            return row;
        }(),
        [] {
            FallbackCase row = With(Through64, "ThirtyTwoBitRefusedWithTheRemedy");
            row.program = WindowsProgram::X86;
            row.expected = Refused(NeedsWine32);
            // Just the direct attempt is listed, with wine32 still false from Through64: the
            // refusal has to come before Wine is started, not from its failure.
            row.calls = {Encoding};
            return row;
        }(),
        [] {
            FallbackCase row = With(Through64, "DosProgramRefused");
            row.program = WindowsProgram::DosOr16Bit;
            row.expected = Refused(CannotRunDos);
            row.calls = {Encoding};
            return row;
        }(),
        [] {
            FallbackCase row = With(Through64, "OtherProcessorRefused");
            row.program = WindowsProgram::OtherMachine;
            row.expected = Refused("it is a Windows program for another kind of processor, which Wine cannot run here");
            row.calls = {Encoding};
            return row;
        }(),
        [] {
            // From /w/my song.wav the expected name is Z:\w\my song.wav: drive Z in front and each
            // slash turned into a backslash. The fake's folder, /elsewhere, must not appear, as
            // the path is absolute.
            FallbackCase row = With(Through64, "WinepathFailingGivesDriveZ");
            row.winepathWorks = false;
            row.calls = {Encoding, ThroughWine("Z:\\w\\my song.wav", "Z:\\w\\my song.mp3")};
            return row;
        }(),
        [] {
            FallbackCase row = With(Through64, "NoWineSaysWhy");
            row.wineOnPath = false;
            row.expected = Refused(NeedsWine);
            row.calls = {Encoding};
            return row;
        }(),
        [] {
            FallbackCase row = With(Through64, "NotAWindowsProgramKeepsTheRefusal");
            row.program = WindowsProgram::None;
            row.expected = Refused("Permission denied");
            row.calls = {Encoding};
            return row;
        }(),
        [] {
            // Both launches are inherited in calls: the one through Wine is made and refused too,
            // and its error is reported together with the path of the Wine that was found.
            FallbackCase row = With(Through64, "WineRefusedToo");
            row.refused.insert("/opt/wine/bin/wine");
            row.expected = Refused("it is a Windows program, and Wine (/opt/wine/bin/wine) could not be started: "
                                   "Permission denied");
            return row;
        }()),
    test::RowName{});

struct RelativeCase {
    const char* name;
    std::string folder; // where the process runs, as the platform tells it; empty when it cannot
    std::string input;  // as the user typed it
    std::string wineInput;
};

class WineFallbackPaths : public testing::TestWithParam<RelativeCase> {};

// Command-line mode passes the input as the user typed it, relative to the folder Wine also starts in.
TEST_P(WineFallbackPaths, RelativeAndEmptyNamesWithoutWinepath) {
    const RelativeCase& row = GetParam();
    RefusingStarter direct;
    direct.refused = {"ENC.EXE"};
    // With translations left empty windowsPaths fails, so the Windows name must come from the
    // starter's own conversion.
    FakeWineTools tools;
    tools.programs = {{"ENC.EXE", WindowsProgram::X86_64}};
    tools.onPath = {{"wine", "/usr/bin/wine"}};
    tools.folder = row.folder;
    WineFallbackStarter starter(direct, tools);

    ASSERT_TRUE(starter.start(Launch{{"ENC.EXE", row.input, "", "-B64"}, "TOMPG", ""}).started);

    ASSERT_EQ(direct.calls.size(), 2U);
    // The program's name stays relative, and the empty output name stays empty instead of becoming
    // the folder's path.
    EXPECT_EQ(direct.calls[1].argv, (Args{"/usr/bin/wine", "ENC.EXE", row.wineInput, "", "-B64"}));
    EXPECT_EQ(tools.winepathRuns, std::vector<Args>{Args{row.input}}) << "an empty name is not given to winepath";
}

// BelowTheFolder joins /home/me and waves/song.wav into Z:\home\me\waves\song.wav. At the root no
// second backslash may appear. Without a folder the result is Z:song.wav, which Windows takes as
// relative to the current folder of drive Z.
INSTANTIATE_TEST_SUITE_P(
    Folders, WineFallbackPaths,
    testing::Values(RelativeCase{"InTheFolder", "/home/me/my waves", "song.wav", "Z:\\home\\me\\my waves\\song.wav"},
                    RelativeCase{"BelowTheFolder", "/home/me", "waves/song.wav", "Z:\\home\\me\\waves\\song.wav"},
                    RelativeCase{"AtTheRoot", "/", "song.wav", "Z:\\song.wav"},
                    RelativeCase{"FolderUnknownKeepsTheName", "", "song.wav", "Z:song.wav"}),
    test::RowName{});

struct HeaderCase {
    const char* name;
    std::string content; // empty: no file at all
    WindowsProgram kind;
};

class WindowsProgramCheck : public testing::TestWithParam<HeaderCase> {};

TEST_P(WindowsProgramCheck, ReadsTheDosAndPeHeaders) {
    TempDir dir;
    const std::string program = dir.path() + "/L3ENC.EXE";
    if (!GetParam().content.empty()) {
        WriteFile(program, GetParam().content);
    }
    EXPECT_EQ(PosixWineTools().inspect(program), GetParam().kind);
}

std::string CutShort(std::string bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

std::string NewExecutable() {
    std::string bytes = test::WindowsProgramBytes(test::MachineI386);
    // Overwrites the four bytes of the PE signature at 0x80. The length is given because the
    // literal holds zero bytes, at which a plain conversion would stop.
    bytes.replace(0x80, 4, std::string("NE\0\0", 4));
    return bytes;
}

// Cut to 0x84 bytes, the file still has its signature at 0x80 to 0x83 but not the machine field
// after it, so no processor can be read. Files that start with MZ but lack a usable PE header
// count as DosOr16Bit, even a text file. The ELF literal is split because E is a hex digit and
// would be taken into the \x7f escape.
INSTANTIATE_TEST_SUITE_P(
    Files, WindowsProgramCheck,
    testing::Values(
        HeaderCase{"Pe32ForI386", test::WindowsProgramBytes(test::MachineI386), WindowsProgram::X86},
        HeaderCase{"Pe32PlusForX8664", test::WindowsProgramBytes(test::MachineAmd64), WindowsProgram::X86_64},
        HeaderCase{"PeForArm64", test::WindowsProgramBytes(test::MachineArm64), WindowsProgram::OtherMachine},
        HeaderCase{"MzWithoutPe", test::DosProgramBytes(), WindowsProgram::DosOr16Bit},
        HeaderCase{"SixteenBitWindows", NewExecutable(), WindowsProgram::DosOr16Bit},
        HeaderCase{"CutInThePeHeader", CutShort(test::WindowsProgramBytes(test::MachineI386), 0x84),
                   WindowsProgram::DosOr16Bit},
        HeaderCase{"CutInTheDosHeader", "MZ\x90", WindowsProgram::DosOr16Bit},
        HeaderCase{"ScriptStartingWithMz", "MZ=1\necho encoding\n", WindowsProgram::DosOr16Bit},
        HeaderCase{"LowerCase", "mz program", WindowsProgram::None},
        HeaderCase{"ElfProgram",
                   "\x7f"
                   "ELF",
                   WindowsProgram::None},
        HeaderCase{"Missing", "", WindowsProgram::None}),
    test::RowName{});

TEST(WindowsProgramCheck, FolderIsNoProgram) {
    TempDir dir;
    EXPECT_EQ(PosixWineTools().inspect(dir.path()), WindowsProgram::None);
}

// Nobody writes to it: opening or reading it the ordinary way would wait forever.
TEST(WindowsProgramCheck, FifoIsNoProgramAndNotWaitedOn) {
    TempDir dir;
    const std::string fifo = dir.path("L3ENC.EXE");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0755), 0);
    EXPECT_EQ(PosixWineTools().inspect(fifo), WindowsProgram::None);
}

// The process runs in a folder of the test's own, and back where it was at the end.
class CurrentFolder : public testing::Test {
protected:
    CurrentFolder() { EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0); }
    // Runs before dir is destroyed, so the process has left the folder by then.
    ~CurrentFolder() override { EXPECT_EQ(::chdir(before.c_str()), 0); }

    // The order of these members matters: before is read ahead of the tests' chdir, and folder is
    // built from dir.
    const std::string before = std::filesystem::current_path();
    TempDir dir;
    const std::string folder = dir.path("work folder");
};

TEST_F(CurrentFolder, IsTheSystemsAndUnknownOnceRemoved) {
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    // Compared with the canonical path, because the system gives the current folder without
    // symbolic links, while the temporary folder may be reached through one.
    EXPECT_EQ(PosixWineTools().currentFolder(), std::filesystem::canonical(folder).string());

    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    EXPECT_EQ(PosixWineTools().currentFolder(), "") << "a folder removed under the process has no path";
}

// Each test gets a PATH of its own folders only.
class PathTools : public testing::Test {
protected:
    PathTools() {
        // An unset variable gives null, from which no string can be made. The value is copied
        // because a later setenv may invalidate the pointer.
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
    // The search for wine must pass bin, where the file lacks the x bit, and other, where the name
    // is a folder, and end at third. An executable winepath is in both bin and third, so there the
    // earlier folder of PATH has to win.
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
    std::optional<Args> expected;
};

class Winepath : public PathTools, public testing::WithParamInterface<WinepathCase> {};

TEST_P(Winepath, GivesALineForEachNameOrNothing) {
    std::string script = GetParam().script;
    if (const std::size_t at = script.find("%r"); at != std::string::npos) {
        script.replace(at, 2, other.path());
    }
    if (!script.empty()) {
        WriteFile(in("winepath"), "#!/bin/sh\n" + script, 0755);
    }
    usePath(bin.path());

    EXPECT_EQ(tools.windowsPaths({"/w/my song.wav", "/w/my song.mp3"}), GetParam().expected);
}

// The first row prints its arguments, which shows the call: -w, then both names, each one argument
// despite the spaces. FailureStatus prints two good lines, yet its status 1 makes the result
// nullopt. Backslashes are halved twice: \\\\a here is \\a in the script, and printf writes \a.
INSTANTIATE_TEST_SUITE_P(
    Runs, Winepath,
    testing::Values(WinepathCase{"ALineForEachName", "printf 'X:%s|%s|%s\\nY:%s\\n' \"$1\" \"$2\" \"$3\" \"$3\"\n",
                                 Args{"X:-w|/w/my song.wav|/w/my song.mp3", "Y:/w/my song.mp3"}},
                    WinepathCase{"FewerLinesThanNames", "printf '%s\\n' 'X:\\my song.wav'\n", std::nullopt},
                    WinepathCase{"FailureStatus", "printf 'X:\\\\a\\nX:\\\\b\\n'; exit 1\n", std::nullopt},
                    WinepathCase{"NoOutput", "exit 0\n", std::nullopt}, WinepathCase{"NotOnPath", "", std::nullopt},
                    // The wineserver that winepath starts keeps our pipe open after winepath has ended.
                    WinepathCase{"PipeHeldAfterItEnds",
                                 "(while [ -d '%r' ]; do sleep 0.05; done) &\nprintf 'X:\\\\a\\nX:\\\\b\\n'\n",
                                 Args{"X:\\a", "X:\\b"}}),
    test::RowName{});

struct Wine32Case {
    const char* name;
    std::string script; // the body of a fake wine
    bool runs32Bit;
};

class Wine32Bit : public PathTools, public testing::WithParamInterface<Wine32Case> {};

TEST_P(Wine32Bit, AsksTheLauncher) {
    // The test sets WINEDEBUG=-all, under which the script of DebianWithoutWine32 prints no
    // notice. That row can give false only if runs32Bit starts the launcher with another value.
    // The script also exits with 9, saying nothing, unless its first argument is --version.
    WriteFile(in("wine"), "#!/bin/sh\n" + GetParam().script, 0755);
    ::setenv("WINEDEBUG", "-all", 1);

    EXPECT_EQ(tools.runs32Bit(in("wine")), GetParam().runs32Bit);

    ::unsetenv("WINEDEBUG");
}

// Debian's launcher, /usr/bin/wine, when only wine64 is installed: it keeps quiet under WINEDEBUG=-all.
const std::string DebianWithout32 = "[ \"$1\" = --version ] || exit 9\n"
                                    "case \"x$WINEDEBUG\" in x-all*) ;; *)\n"
                                    "echo 'it looks like wine32 is missing, you should install it.' >&2 ;;\n"
                                    "esac\necho wine-8.0\n";

// The notice about wine32 is what makes the answer false; a launcher that fails without it still
// counts as running 32-bit programs.
INSTANTIATE_TEST_SUITE_P(Launchers, Wine32Bit,
                         testing::Values(Wine32Case{"DebianWithoutWine32", DebianWithout32, false},
                                         Wine32Case{"DebianWithWine32", "echo wine-8.0\n", true},
                                         Wine32Case{"LauncherThatFails", "exit 1\n", true}),
                         test::RowName{});

} // namespace
} // namespace vantrel
