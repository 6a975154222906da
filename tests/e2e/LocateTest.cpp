// Runs under a private X server: the program's locate dialog, answered by typing into it as a user would.
#include "CliRun.h"

#include <EncoderRecords.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace vantrel {
namespace {

using namespace std::string_literals;

// Drives the real program through its window: the fixture prepares a private home with a fake
// encoder and an input file, and the tests start the program, find the dialog by its title, and
// send keys with xdotool. The program and xdotool get the same environment, so both talk to the
// same display. Each test then checks the exit status, the stored settings and the records of
// encoder starts.
class LocateDialog : public testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "run under tests/with-xvfb";
        const std::string runtime = home.root() + "/runtime";
        std::filesystem::create_directory(runtime);
        // Qt expects a runtime directory open to its owner alone, and a warning from it on stderr
        // would break the exact comparison in the cancel test.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        environment = home.environment({"DISPLAY="s + display, "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + runtime});
        std::filesystem::create_directories(home.work() + "/my encoders");
        // The link sits in a folder with a space in its name, so the typed, stored and started
        // path must all survive the space.
        std::filesystem::create_symlink(VANTREL_FAKE_ENCODER, encoder);
        test::WriteFile(input, "RIFF");
    }

    // Polls for the dialog's window; gives its id, or the empty text at the deadline.
    std::string waitForWindow(const std::string& title) {
        std::string pattern = "^";
        for (const char c : title) {
            // xdotool takes the name as a regular expression, so special characters are escaped:
            // "Where is L3ENC.EXE?" becomes "^Where is L3ENC\.EXE\?$".
            pattern += std::string(std::strchr(".?*+()[]{}|^$\\", c) != nullptr ? "\\" : "") + c;
        }
        pattern += '$';
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string found =
                test::Capture({"xdotool", "search", "--onlyvisible", "--name", pattern}, environment);
            if (!found.empty()) {
                // Several matches come one per line; the first is taken.
                return found.substr(0, found.find('\n'));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    // A failed assertion here leaves only this helper, and the calling test goes on. At least one
    // argument is needed, as the message reads command[1].
    void xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        int status = -1;
        test::Capture(command, environment, &status);
        ASSERT_EQ(status, 0) << command[1];
    }

    // Must stay declared before encoder and input, whose initialisers use it.
    test::CliHome home;
    std::vector<std::string> environment;
    const std::string encoder = home.work() + "/my encoders/l3enc";
    const std::string input = home.work() + "/SONG.WAV";
};

TEST_F(LocateDialog, ChosenProgramIsStoredAndStarted) {
    test::ProgramRun run({test::ProgramPath(), input}, environment, home.root());
    const std::string window = waitForWindow("Where is L3ENC.EXE?");
    ASSERT_FALSE(window.empty()) << run.wait(std::chrono::seconds(1)).errors;

    // Typed keys go to whichever window has the focus, so wait until the dialog has it.
    xdotool({"windowfocus", "--sync", window});
    xdotool({"type", "--delay", "20", encoder});
    xdotool({"key", "Return"});
    const test::Finished finished = run.wait();

    ASSERT_TRUE(finished.ended);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    // The stored text includes its terminating null.
    EXPECT_EQ(home.stored("L3EncPath"), RegValue{encoder + '\0'});
    // The s suffix keeps the written null, which a plain C string would lose.
    EXPECT_EQ(home.stored("DefaultEncoder"), RegValue{"L3ENC\0"s});
    const auto records = test::WaitForRecords(home.records(), 1);
    ASSERT_EQ(records.size(), 1U);
    // The first argument is the link as typed, not its target.
    EXPECT_EQ(records[0].argv,
              (std::vector<std::string>{encoder, input, home.work() + "/SONG.mp3", "-br", "128000", "-sr", "44100"}));
}

TEST_F(LocateDialog, CancelStartsAndStoresNothingAndStillSavesTheChoice) {
    test::ProgramRun run({test::ProgramPath(), input}, environment, home.root());
    const std::string window = waitForWindow("Where is L3ENC.EXE?");
    ASSERT_FALSE(window.empty()) << run.wait(std::chrono::seconds(1)).errors;

    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "Escape"});
    const test::Finished finished = run.wait();

    ASSERT_TRUE(finished.ended);
    EXPECT_EQ(finished.status, 1);
    EXPECT_EQ(finished.errors, "vantrel: No encoder started: L3ENC.EXE was not located.\n");
    EXPECT_EQ(home.stored("L3EncPath"), RegValue{});
    EXPECT_EQ(home.stored("DefaultEncoder"), RegValue{"L3ENC\0"s});
    EXPECT_TRUE(test::WaitForRecords(home.records(), 1, std::chrono::milliseconds(0)).empty());
}

} // namespace
} // namespace vantrel
