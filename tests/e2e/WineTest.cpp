#include "CliRun.h"

#include <EncoderRecords.h>
#include <RowName.h>
#include <WindowsPrograms.h>
#include <platform/PosixWineTools.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vantrel {
namespace {

using Args = std::vector<std::string>;

// A stored encoder that is a Windows program, which this system cannot execute by itself.
class WindowsEncoder : public testing::Test {
protected:
    WindowsEncoder() {
        std::filesystem::create_directories(bin());
        test::WriteFile(encoder(), test::WindowsProgramBytes(test::MachineAmd64), 0644);
        home.store("L3EncPath", encoder());
        test::WriteFile(inWork("SONG.WAV"), "RIFF");
    }

    void installFakes(bool wine, bool winepath) {
        if (wine) {
            // The fake encoder records the arguments it was started with, whatever its name.
            std::filesystem::create_symlink(VANTREL_FAKE_ENCODER, bin() + "/wine");
        }
        if (winepath) {
            test::WriteFile(bin() + "/winepath",
                            "#!/bin/sh\nshift\nfor name; do printf '%s\\n' \"$name\" >> '" + winepathLog() +
                                "'; printf 'Z:%s\\n' \"$name\" | tr / '\\\\'; done\n",
                            0755);
        }
    }

    std::string bin() const { return home.root() + "/bin"; }
    std::string encoder() const { return home.work() + "/L3ENC.EXE"; }
    std::string winepathLog() const { return home.root() + "/winepath.log"; }
    std::string inWork(const std::string& name) const { return home.work() + "/" + name; }

    // The fakes' folder first; with the usual PATH after it when asked.
    std::vector<std::string> environment(bool usualPath) const {
        std::vector<std::string> result = home.environment();
        result.erase(std::remove_if(result.begin(), result.end(),
                                    [](const std::string& entry) { return entry.rfind("PATH=", 0) == 0; }),
                     result.end());
        // Appended piece by piece: GCC 12 takes `":" + std::string(...)` for an overlapping copy and warns.
        std::string path = "PATH=";
        path += bin();
        if (const char* usual = std::getenv("PATH"); usualPath && usual != nullptr) {
            path += ':';
            path += usual;
        }
        result.push_back(path);
        return result;
    }

    test::Finished run(bool usualPath) {
        return test::ProgramRun({test::ProgramPath(), inWork("SONG.WAV")}, environment(usualPath), home.root()).wait();
    }

    test::CliHome home;
};

std::string WindowsForm(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct WineCase {
    const char* name;
    bool winepath;
};

class ThroughWine : public WindowsEncoder, public testing::WithParamInterface<WineCase> {};

TEST_P(ThroughWine, StartsWineWithTheEncoderAndWindowsPaths) {
    installFakes(true, GetParam().winepath);

    const test::Finished finished = run(true);

    ASSERT_TRUE(finished.ended);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    EXPECT_EQ(finished.errors, "");
    const auto records = test::WaitForRecords(home.records(), 1);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].argv, (Args{bin() + "/wine", encoder(), WindowsForm(inWork("SONG.WAV")),
                                     WindowsForm(inWork("SONG.mp3")), "-br", "128000", "-sr", "44100"}));
    const Args translated = GetParam().winepath ? Args{inWork("SONG.WAV"), inWork("SONG.mp3")} : Args{};
    EXPECT_EQ(Lines(winepathLog()), translated) << "winepath is asked for the two file names only";
    EXPECT_EQ(home.stored("L3EncPath"), RegValue{encoder() + '\0'});
}

INSTANTIATE_TEST_SUITE_P(Fakes, ThroughWine,
                         testing::Values(WineCase{"WineAndWinepath", true},
                                         WineCase{"WineWithoutWinepathMapsDriveZ", false}),
                         test::RowName{});

// Only the fakes' folder is searched, so a Wine installed on this machine cannot answer.
TEST_F(WindowsEncoder, WithoutWineTheMessageSaysItIsNeeded) {
    installFakes(false, true);

    const test::Finished finished = run(false);

    ASSERT_TRUE(finished.ended);
    EXPECT_NE(finished.status, 0);
    EXPECT_EQ(finished.errors, "vantrel: Cannot start the encoder " + encoder() +
                                   ": it is a Windows program, and Wine is needed to run it (install the wine "
                                   "package)\n");
    EXPECT_TRUE(test::WaitForRecords(home.records(), 1, std::chrono::milliseconds(0)).empty());
    EXPECT_EQ(home.stored("L3EncPath"), RegValue{encoder() + '\0'});
}

// What the encoder's own header says decides whether Wine is tried at all, and with which remedy it is refused.
struct KindCase {
    const char* name;
    std::string program; // the encoder file's bytes
    bool wine32;         // the fake launcher has its 32-bit half
    std::string says;    // empty: Wine runs the encoder
};

class WindowsEncoderKind : public WindowsEncoder, public testing::WithParamInterface<KindCase> {};

TEST_P(WindowsEncoderKind, RunsOrRefusesWithTheRemedy) {
    const KindCase& row = GetParam();
    test::WriteFile(encoder(), row.program, 0644);
    std::filesystem::create_directories(bin());
    // Like Debian's launcher: it names what is missing when asked for its version, and runs programs otherwise.
    test::WriteFile(bin() + "/wine",
                    std::string("#!/bin/sh\nif [ \"$1\" = --version ]; then\n") +
                        (row.wine32 ? "" : "  echo 'it looks like wine32 is missing, you should install it.' >&2\n") +
                        "  echo wine-8.0; exit 0\nfi\nexec '" + VANTREL_FAKE_ENCODER + "' \"$@\"\n",
                    0755);

    const test::Finished finished = run(true);

    ASSERT_TRUE(finished.ended);
    const auto records =
        test::WaitForRecords(home.records(), 1, std::chrono::milliseconds(row.says.empty() ? 20000 : 0));
    if (row.says.empty()) {
        EXPECT_EQ(finished.status, 0) << finished.errors;
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].argv.at(1), encoder());
    } else {
        EXPECT_EQ(finished.status, 2);
        EXPECT_EQ(finished.errors, "vantrel: Cannot start the encoder " + encoder() + ": " + row.says + "\n");
        EXPECT_TRUE(records.empty());
    }
    EXPECT_EQ(home.stored("L3EncPath"), RegValue{encoder() + '\0'}) << "the stored path is kept either way";
}

INSTANTIATE_TEST_SUITE_P(
    Headers, WindowsEncoderKind,
    testing::Values(KindCase{"ThirtyTwoBitWhereWineHasItsHalf", test::WindowsProgramBytes(test::MachineI386), true, ""},
                    KindCase{"ThirtyTwoBitWithoutWine32", test::WindowsProgramBytes(test::MachineI386), false,
                             "it is a 32-bit Windows program, and this Wine runs only 64-bit ones (install wine32: as "
                             "root, dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386)"},
                    KindCase{"SixtyFourBitWithoutWine32", test::WindowsProgramBytes(test::MachineAmd64), false, ""},
                    KindCase{"DosProgram", test::DosProgramBytes(), true,
                             "it is a DOS or 16-bit Windows program (or a damaged one), which Wine cannot run here"}),
    test::RowName{});

// With a real Wine and a MinGW compiler on this machine, a Windows console program built here stands in for
// L3ENC.EXE and runs for real. Wine is 1.3 GB of packages that no test may require, so without them the test is
// skipped.
TEST_F(WindowsEncoder, RealWineRunsAStandIn) {
    const std::string wine = PosixWineTools().findOnPath("wine");
    std::string compiler;
    for (const char* candidate : {"x86_64-w64-mingw32-gcc", "i686-w64-mingw32-gcc"}) {
        if (compiler.empty()) {
            compiler = PosixWineTools().findOnPath(candidate);
        }
    }
    if (wine.empty() || compiler.empty()) {
        GTEST_SKIP() << "needs wine and a MinGW compiler (x86_64-w64-mingw32-gcc or i686-w64-mingw32-gcc)";
    }
    // Writes the arguments it was given into its output file, one a line.
    test::WriteFile(inWork("standin.c"), "#include <stdio.h>\n"
                                         "int main(int argc, char** argv) {\n"
                                         "    FILE* out = argc > 2 ? fopen(argv[2], \"w\") : NULL;\n"
                                         "    if (!out) return 1;\n"
                                         "    for (int i = 1; i < argc; ++i) fprintf(out, \"%s\\n\", argv[i]);\n"
                                         "    return fclose(out) != 0;\n"
                                         "}\n");
    int built = -1;
    test::Capture({compiler, "-o", encoder(), inWork("standin.c")}, home.environment(), &built);
    ASSERT_EQ(built, 0);

    const test::Finished finished = run(true);

    ASSERT_TRUE(finished.ended);
    ASSERT_EQ(finished.status, 0) << finished.errors;
    // Wine's first start in a new prefix takes seconds; the stand-in's output is whole once it has six lines.
    std::vector<std::string> arguments;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((arguments = Lines(inWork("SONG.mp3"))).size() < 6 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(arguments.size(), 6U) << "the stand-in wrote nothing at the Linux path of its output";
    EXPECT_EQ(arguments[0], WindowsForm(inWork("SONG.WAV")));
    EXPECT_EQ(arguments[1], WindowsForm(inWork("SONG.mp3")));
    EXPECT_EQ(arguments[2], "-br");
}

} // namespace
} // namespace vantrel
