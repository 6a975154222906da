// Whether the session bus answers, asked of real dbus-daemon processes: one that runs, one that is stopped (as a
// hung desktop session leaves it), and none.
#include <platform/SessionBus.h>

#include <Processes.h>
#include <TempDir.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantrel::console {
namespace {

using namespace std::chrono_literals;

// A private session bus listening at a UNIX socket, ended with the object.
class Bus {
public:
    // Returns once the socket file exists, so that a test can connect straight away. If the daemon
    // never creates it, the wait ends after 1000 rounds of 10 ms, about ten seconds.
    explicit Bus(const std::string& socket) {
        // With --nofork the daemon stays in the forked child, so pid_ is the process that stop()
        // and the destructor signal.
        std::vector<std::string> argv{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                      "--address=unix:path=" + socket};
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execvp(argv[0].c_str(), test::ExecVector(argv).data());
            ::_exit(127);
        }
        struct stat status {};
        for (int i = 0; i < 1000 && ::stat(socket.c_str(), &status) != 0; ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }
    // A stopped process acts on SIGTERM only once it is continued, so without SIGCONT waitpid
    // would not return after stop().
    ~Bus() {
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would signal and reap the same process a second time.
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // The socket stays open while the process is stopped: the kernel still takes connections, but
    // no reply comes.
    void stop() const { ::kill(pid_, SIGSTOP); }

private:
    pid_t pid_ = -1;
};

// Sets or unsets an environment variable for the scope.
class Variable {
public:
    Variable(const char* name, std::optional<std::string> value)
        : name_(name) {
        // Copied into a string, since the setenv below may invalidate what getenv points to.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    // Puts the earlier state back, even over a value that the tested code has set meanwhile.
    ~Variable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

class SessionBus : public testing::Test {
protected:
    void SetUp() override {
        if (!test::OnPath("dbus-daemon")) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
    }

    test::TempDir dir_;
    // Declared after dir_, whose path it needs. It keeps the desktop's own runtime folder out of
    // the tests.
    Variable runtime_{"XDG_RUNTIME_DIR", dir_.path()};
};

TEST_F(SessionBus, AnswersWhenItRuns) {
    const Bus bus(dir_.path("named"));
    const Variable address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.path("named"));
    EXPECT_TRUE(SessionBusAnswers());
}

TEST_F(SessionBus, TheRuntimeFoldersBusWhenNoneIsNamed) {
    const Variable address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    EXPECT_FALSE(SessionBusAnswers()) << "none there";
    // With no address set, the bus is looked for at the socket "bus" in XDG_RUNTIME_DIR, here the
    // temporary folder.
    const Bus bus(dir_.path("bus"));
    EXPECT_TRUE(SessionBusAnswers());
}

TEST_F(SessionBus, TheFirstEntryThatListensDecides) {
    const Bus bus(dir_.path("named"));
    bus.stop();
    const Bus other(dir_.path("other"));
    // Nothing listens at "none", so it is passed over. The stopped "named" still takes the
    // connection, and its silence gives false although "other" would answer.
    const Variable address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.path("none") +
                                                           ";unix:path=" + dir_.path("named") +
                                                           ",guid=0;unix:path=" + dir_.path("other"));
    EXPECT_FALSE(SessionBusAnswers(200ms));
}

TEST_F(SessionBus, StoppedBusIsHiddenFromQt) {
    const Bus bus(dir_.path("named"));
    bus.stop();
    const Variable address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.path("named"));

    EXPECT_FALSE(SessionBusAnswers(200ms));
    HideSilentSessionBus();
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), NoSessionBus);
}

TEST_F(SessionBus, NoBusNamedIsHiddenSoThatNoneIsStarted) {
    const Variable address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    HideSilentSessionBus();
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), NoSessionBus);
}

TEST_F(SessionBus, AnsweringBusIsLeftAlone) {
    const Bus bus(dir_.path("named"));
    const std::string named = "unix:path=" + dir_.path("named");
    const Variable address("DBUS_SESSION_BUS_ADDRESS", named);
    HideSilentSessionBus();
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), named);
}

} // namespace
} // namespace vantrel::console
