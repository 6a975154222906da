// Whether the session and accessibility buses answer, asked of real dbus-daemon processes: one that runs, one that is
// stopped (as a hung desktop session leaves it), a socket nobody accepts from (a stale address), one that answers only
// the authentication (a sandbox's proxy of a bus that has hung), and none; over UNIX sockets and TCP.
#include <platform/Bootstrap.h>
#include <platform/SessionBus.h>

#include <Processes.h>
#include <RowName.h>
#include <TempDir.h>
#include <TestBus.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using test::BusKind;
using test::BusTransport;
using test::TestBus;

// Sets or unsets an environment variable for the scope.
class Variable {
public:
    // No value means unset, which differs from an empty string: that one is set as an empty
    // variable.
    Variable(const char* name, std::optional<std::string> value)
        : name_(name) {
        // The old value is copied before the change, since setenv() may invalidate the pointer
        // that getenv() returned.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    // Restores what was there, or removes the variable if there was none, whatever the code under
    // test has made of it meanwhile.
    ~Variable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    // A copy would restore the same variable a second time.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

class SessionBus : public testing::Test {
protected:
    // The skip belongs in SetUp(), where it also keeps the test body from running; KeptOff
    // inherits it.
    void SetUp() override {
        if (!test::OnPath("dbus-daemon")) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
    }

    // Declared before runtime_, which is built from its path.
    test::TempDir dir_;
    // Points the fallback lookup into the test's folder, so that the tests never reach the session
    // bus of the person who runs them.
    Variable runtime_{"XDG_RUNTIME_DIR", dir_.path()};
};

TEST_F(SessionBus, AnswersWhenItRuns) {
    const TestBus bus(dir_.path("named"), BusKind::Answering);
    const Variable address("DBUS_SESSION_BUS_ADDRESS", bus.address());
    EXPECT_TRUE(SessionBusAnswers());
}

// Asks twice with no address set: first while the runtime folder is empty, then with a bus at the
// socket "bus" in it, which must be found without being named.
TEST_F(SessionBus, TheRuntimeFoldersBusWhenNoneIsNamed) {
    const Variable address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    EXPECT_FALSE(SessionBusAnswers()) << "none there";
    const TestBus bus(dir_.path("bus"), BusKind::Answering);
    EXPECT_TRUE(SessionBusAnswers());
}

// The list has a path without a socket, then a stopped bus, then an answering one. The first is
// passed over; the second listens, so its silence is the answer. Going on to the third would give
// true.
TEST_F(SessionBus, TheFirstEntryThatListensDecides) {
    const TestBus bus(dir_.path("named"), BusKind::Stopped);
    const TestBus other(dir_.path("other"), BusKind::Answering);
    const Variable address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.path("none") +
                                                           ";unix:path=" + dir_.path("named") +
                                                           ",guid=0;unix:path=" + dir_.path("other"));
    // The stopped bus never answers, so the call uses up its whole time limit; a short one keeps
    // the test quick.
    EXPECT_FALSE(SessionBusAnswers(200ms));
}

struct KeptOffRow {
    std::string name;
    std::optional<BusKind> session;       // named by DBUS_SESSION_BUS_ADDRESS; none: not named
    std::optional<BusKind> accessibility; // the accessibility bus
    bool accessibilityNamed;              // by AT_SPI_BUS_ADDRESS; otherwise by the display
    // What KeepOffSilentBuses() must return; empty when no bus was replaced.
    std::string line;
    // Stands last with a default, so the rows for UNIX sockets can leave it out.
    BusTransport sessionTransport = BusTransport::Unix;
};

class KeptOff : public SessionBus, public testing::WithParamInterface<KeptOffRow> {
protected:
    // The address of a bus of that kind, at a socket named after its role.
    std::string busAt(const std::string& role, BusKind kind, BusTransport transport = BusTransport::Unix) {
        // The fixture keeps the bus, so it outlives this call. The buses are destroyed before
        // dir_, a member of the base class, and so before the folder with their sockets.
        buses_.push_back(std::make_unique<TestBus>(dir_.path(role), kind, transport));
        return buses_.back()->address();
    }

    std::vector<std::unique_ptr<TestBus>> buses_;
};

// Each bus that would keep Qt waiting is replaced by an address that refuses at once, and said; the others are left
// as they were named.
TEST_P(KeptOff, HidesEachSilentBusAndSaysWhich) {
    const KeptOffRow& row = GetParam();
    const std::string session = row.session ? busAt("session", *row.session, row.sessionTransport) : "";
    const std::string accessibility = row.accessibility ? busAt("accessibility", *row.accessibility) : "";
    // A row without a session bus leaves the variable unset instead of setting it to an empty
    // address. Both Variable objects also undo, at the end of the test, the replacements made by
    // the call below.
    const Variable sessionVariable("DBUS_SESSION_BUS_ADDRESS",
                                   session.empty() ? std::nullopt : std::optional<std::string>(session));
    const Variable accessibilityVariable(
        "AT_SPI_BUS_ADDRESS", row.accessibilityNamed ? std::optional<std::string>(accessibility) : std::nullopt);

    // The accessibility bus arrives by one way only: through AT_SPI_BUS_ADDRESS, with an empty
    // argument here, or as this argument, with the variable unset.
    EXPECT_EQ(KeepOffSilentBuses(row.accessibilityNamed ? "" : accessibility, 300ms), row.line);

    const auto value = [](const char* name) {
        // An unset variable gets a text of its own, so that it cannot pass for one set to an empty
        // value.
        const char* set = std::getenv(name);
        return set == nullptr ? std::string("(unset)") : std::string(set);
    };
    // A bus the row does not have is not silent, so nothing may be replaced or reported for it.
    const auto silent = [](std::optional<BusKind> bus) { return bus && *bus != BusKind::Answering; };
    // StoppedSessionBus expects NoBusAddress, NoneNamedIsLeftToTheLoader expects "(unset)", and
    // AnsweringBusesAreLeftAlone expects the very address it set.
    EXPECT_EQ(value("DBUS_SESSION_BUS_ADDRESS"), silent(row.session) ? bootstrap::NoBusAddress
                                                 : session.empty()   ? "(unset)"
                                                                     : session);
    const std::string namedAccessibility = row.accessibilityNamed ? accessibility : "(unset)";
    // A silent bus known only from the display is hidden through this variable too: in
    // StoppedAccessibilityBusOfTheDisplay it goes from unset to NoBusAddress. If that bus answers,
    // the variable stays unset.
    EXPECT_EQ(value("AT_SPI_BUS_ADDRESS"), silent(row.accessibility) ? bootstrap::NoBusAddress : namedAccessibility);
}

const std::string SessionSilent = "The session bus did not answer: going on without it.";
const std::string AccessibilitySilent = "The accessibility bus did not answer: going on without it.";
// Two silent buses give one sentence in the plural, not the two single ones joined.
const std::string BothSilent = "The session bus and the accessibility bus did not answer: going on without them.";

// After the name come the session bus, the accessibility bus, whether the latter is named by the
// environment, the expected line and the session bus's transport. The accessibility bus is always
// on a UNIX socket.
INSTANTIATE_TEST_SUITE_P(
    Buses, KeptOff,
    testing::Values(
        KeptOffRow{"AnsweringBusesAreLeftAlone", BusKind::Answering, BusKind::Answering, true, ""},
        KeptOffRow{"NoneNamedIsLeftToTheLoader", std::nullopt, std::nullopt, false, ""},
        KeptOffRow{"StoppedSessionBus", BusKind::Stopped, std::nullopt, false, SessionSilent},
        KeptOffRow{"SessionBusThatNeverAccepts", BusKind::NeverAccepted, std::nullopt, false, SessionSilent},
        KeptOffRow{"SessionBusNotListening", BusKind::NotListening, std::nullopt, false, SessionSilent},
        KeptOffRow{"SessionBusThatOnlyAuthenticates", BusKind::Authenticating, std::nullopt, false, SessionSilent},
        KeptOffRow{"SessionBusOverTcp", BusKind::Answering, std::nullopt, false, "", BusTransport::Tcp},
        KeptOffRow{"SessionBusOverTcpWithANonce", BusKind::Answering, std::nullopt, false, "", BusTransport::NonceTcp},
        KeptOffRow{"StoppedSessionBusOverTcp", BusKind::Stopped, std::nullopt, false, SessionSilent, BusTransport::Tcp},
        KeptOffRow{"SessionBusOverTcpThatNeverAccepts", BusKind::NeverAccepted, std::nullopt, false, SessionSilent,
                   BusTransport::Tcp},
        KeptOffRow{"SessionBusOverTcpThatOnlyAuthenticates", BusKind::Authenticating, std::nullopt, false,
                   SessionSilent, BusTransport::Tcp},
        KeptOffRow{"SessionBusOverTcpNotListening", BusKind::NotListening, std::nullopt, false, SessionSilent,
                   BusTransport::Tcp},
        KeptOffRow{"StoppedAccessibilityBusNamed", BusKind::Answering, BusKind::Stopped, true, AccessibilitySilent},
        KeptOffRow{"StoppedAccessibilityBusOfTheDisplay", BusKind::Answering, BusKind::Stopped, false,
                   AccessibilitySilent},
        KeptOffRow{"AccessibilityBusOfTheDisplayAnswers", BusKind::Answering, BusKind::Answering, false, ""},
        KeptOffRow{"BothSilent", BusKind::NeverAccepted, BusKind::Stopped, false, BothSilent}),
    test::RowName{});

// None of these is a socket to connect to; unixexec, for one, names a program to run. They must
// neither be reported as silent nor be rewritten.
TEST_F(SessionBus, AddressesThatAreOursOrOfOtherKindsAreNotAsked) {
    for (const std::string& address :
         {std::string(bootstrap::NoBusAddress), std::string("disabled:"), std::string("unixexec:path=/bin/true")}) {
        const Variable session("DBUS_SESSION_BUS_ADDRESS", address);
        EXPECT_EQ(KeepOffSilentBuses(""), "") << address;
        // Compares with the address as it was set, so even a replacement that was not reported
        // would show.
        EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), address);
    }
}

} // namespace
} // namespace vantrel
