#include "CliRun.h"

#include <EncoderRecords.h>
#include <RowName.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vantrel {
namespace {

using Args = std::vector<std::string>;

// A stored encoder that is a Windows program, which this system cannot execute by itself.
class WindowsEncoder : public testing::Test {
protected:
    WindowsEncoder() {
        std::filesystem::create_directories(bin());
        test::WriteFile(encoder(), std::string("MZ\x90\0\3\0\0\0", 8), 0644);
        home.store("L3EncPath", encoder());
    }

    void installFakes(bool wine, bool winepath) {
        if (wine) {
            // The fake encoder records the arguments it was started with, whatever its name.
            std::filesystem::create_symlink(VANTREL_FAKE_ENCODER, bin() + "/wine");
        }
        if (winepath) {
            test::WriteFile(bin() + "/winepath",
                            "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + winepathLog() +
                                "'\nprintf 'Z:%s\\n' \"$2\" | tr / '\\\\'\n",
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

} // namespace
} // namespace vantrel
