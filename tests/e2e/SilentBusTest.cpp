// The real program on a private X server whose session or accessibility bus accepts connections and never answers
// (a stopped dbus-daemon, a socket nobody accepts from: the stale address of a session that has ended). Qt's
// accessibility bridge connects to both before the first window appears; the main window and command-line mode's
// locate dialog must appear anyway, with one line saying which bus did not answer.
#include "CliRun.h"

#include <Processes.h>
#include <RowName.h>
#include <TestBus.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::BusKind;
using test::TestBus;

enum class Shows { MainWindow, LocateDialog };

struct SilentBusRow {
    std::string name;
    Shows shows;
    BusKind session;
    // Named by the X server's root window, as the desktop's accessibility service does.
    std::optional<BusKind> accessibility;
    std::string line; // on stderr, after "vantrel: "
};

class SilentBus : public testing::TestWithParam<SilentBusRow> {
protected:
    void SetUp() override {
        for (const char* tool : {"dbus-daemon", "xdotool", "xprop"}) {
            if (!test::OnPath(tool)) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "run under tests/with-xvfb";
    }

    void TearDown() override { xprop({"-root", "-remove", "AT_SPI_BUS"}); }

    void xprop(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xprop"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        test::Capture(command, home.environment({std::string("DISPLAY=") + std::getenv("DISPLAY")}));
    }

    // The first visible window of that title, or the empty text.
    std::string windowTitled(const std::string& title, const std::vector<std::string>& environment) {
        const std::string found =
            test::Capture({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, environment);
        return found.substr(0, found.find('\n'));
    }

    test::CliHome home;
};

TEST_P(SilentBus, TheWindowAppearsAndTheLineSaysWhichBus) {
    const SilentBusRow& row = GetParam();
    const TestBus session(home.root() + "/session-bus", row.session);
    std::unique_ptr<TestBus> accessibility;
    if (row.accessibility) {
        accessibility = std::make_unique<TestBus>(home.root() + "/accessibility-bus", *row.accessibility);
        xprop({"-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", accessibility->address()});
    }
    std::vector<std::string> environment = home.environment();
    std::erase_if(environment, [](const std::string& entry) {
        return entry.starts_with("DBUS_SESSION_BUS_ADDRESS=") || entry.starts_with("AT_SPI_BUS_ADDRESS=") ||
               entry.starts_with("XDG_RUNTIME_DIR=");
    });
    environment.insert(environment.end(),
                       {std::string("DISPLAY=") + std::getenv("DISPLAY"), "QT_QPA_PLATFORM=xcb",
                        "DBUS_SESSION_BUS_ADDRESS=" + session.address(), "XDG_RUNTIME_DIR=" + home.root()});
    std::vector<std::string> command{test::ProgramPath()};
    const std::string title = row.shows == Shows::MainWindow ? "Vantrel" : "Where is L3ENC\\.EXE\\?";
    if (row.shows == Shows::LocateDialog) {
        fs::create_directories(home.work());
        command.push_back(home.work() + "/SONG.WAV");
        std::ofstream(command.back()) << "RIFF";
    }

    test::ProgramRun run(command, environment, home.root());
    std::string window;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while ((window = windowTitled(title, environment)).empty() && !run.ended() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(window.empty()) << "no window titled " << title;
    // The main window's Quit picture is clicked; the dialog is cancelled, and the message box that says nothing was
    // located, answered.
    if (row.shows == Shows::MainWindow) {
        test::Capture({"xdotool", "mousemove", "--window", window, "116", "410", "click", "1"}, environment);
    } else {
        while (!window.empty() && !run.ended() && std::chrono::steady_clock::now() < deadline) {
            for (const auto& [shown, key] : {std::pair{title, "Escape"}, std::pair{std::string("Vantrel"), "Return"}}) {
                if (const std::string found = windowTitled(shown, environment); !found.empty()) {
                    test::Capture({"xdotool", "windowfocus", "--sync", found, "key", key}, environment);
                }
            }
            std::this_thread::sleep_for(200ms);
        }
    }
    const test::Finished finished = run.wait(20s);
    ASSERT_TRUE(finished.ended);
    EXPECT_EQ(finished.status, row.shows == Shows::MainWindow ? 0 : 1);
    const std::string said = "vantrel: " + row.line + "\n";
    EXPECT_NE(finished.errors.find(said), std::string::npos) << finished.errors;
    EXPECT_EQ(finished.errors.find("vantrel: " + row.line, finished.errors.find(said) + 1), std::string::npos)
        << "said more than once: " << finished.errors;
}

const std::string SessionSilent = "The session bus did not answer: going on without it.";
const std::string AccessibilitySilent = "The accessibility bus did not answer: going on without it.";

INSTANTIATE_TEST_SUITE_P(
    Buses, SilentBus,
    testing::Values(
        SilentBusRow{"WindowSessionBusNeverAccepts", Shows::MainWindow, BusKind::NeverAccepted, {}, SessionSilent},
        SilentBusRow{"WindowSessionBusStopped", Shows::MainWindow, BusKind::Stopped, {}, SessionSilent},
        SilentBusRow{
            "WindowSessionBusOnlyAuthenticates", Shows::MainWindow, BusKind::Authenticating, {}, SessionSilent},
        SilentBusRow{"WindowAccessibilityBusStopped", Shows::MainWindow, BusKind::Answering, BusKind::Stopped,
                     AccessibilitySilent},
        SilentBusRow{
            "LocateDialogSessionBusNeverAccepts", Shows::LocateDialog, BusKind::NeverAccepted, {}, SessionSilent},
        SilentBusRow{"LocateDialogSessionBusStopped", Shows::LocateDialog, BusKind::Stopped, {}, SessionSilent},
        SilentBusRow{"LocateDialogAccessibilityBusNeverAccepts", Shows::LocateDialog, BusKind::Answering,
                     BusKind::NeverAccepted, AccessibilitySilent}),
    test::RowName{});

} // namespace
} // namespace vantrel
