/*
 * Checks that a store shared by several processes keeps its values whole. Two forked copies write
 * at once, a writer is killed in the middle of its work, and a lock held elsewhere outlasts the
 * store's wait. Forked processes open their own store from the path, and the parent then reads the
 * file through a store opened after they have ended. Values made of one repeated letter reveal
 * mixing, and an integrity check covers the database itself.
 */
#include "StoreTesting.h"

#include <settings/Registry.h>
#include <settings/RegistryStore.h>

#include <HeldLock.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantrel {
namespace {

using storetest::integrityCheck;
using storetest::TempFolder;

// Longer than a database page, so that a value written in pieces would show as a mix of two letters.
std::string wholeValue(char letter, std::size_t size) {
    return std::string(size, letter);
}

// Text written as RegSz comes back with its terminating NUL, so the text "7" is expected as two
// bytes.
RegValue asRead(const std::string& text) {
    return text + '\0';
}

void write(RegistryStore& store, const std::string& name, const std::string& text) {
    WriteRegValue(store, HKeyLocalMachine, SettingsKey, name, text, RegSz);
}

RegValue read(RegistryStore& store, const std::string& name) {
    return ReadRegValue(store, HKeyLocalMachine, SettingsKey, name);
}

// Each copy writes the shared value and one of its own, and reads both back at once: its own value must be the
// one it just wrote (no write lost to the other copy's lock), the shared one either copy's value, whole.
int runCopy(const std::string& path, int copy, char letter, int rounds, int startSignal) {
    char go = 0;
    // Nothing is ever sent through the pipe. The read blocks until the last write end is closed
    // and then returns 0, which is why a copy must close the write end it inherited before it
    // waits here.
    if (::read(startSignal, &go, 1) < 0) {
        return 2;
    }
    // Opened after the fork, because an SQLite connection must not be carried into a child
    // process.
    RegistryStore store(path);
    const std::string own = "Copy" + std::to_string(copy);
    for (int round = 0; round < rounds; ++round) {
        write(store, "DefaultEncoder", wholeValue(letter, 6000));
        write(store, own, std::to_string(round));
        if (read(store, own) != asRead(std::to_string(round))) {
            return 1;
        }
        const RegValue shared = read(store, "DefaultEncoder");
        // The other copy may have written between this copy's write and its read, so either letter
        // is right, but only at full length.
        if (shared != asRead(wholeValue('a', 6000)) && shared != asRead(wholeValue('b', 6000))) {
            return 1;
        }
    }
    return 0;
}

TEST(Concurrency, TwoCopiesWritingAtOnceLoseNothingAndTearNothing) {
    TempFolder folder;
    const std::string path = folder.storePath();
    const int rounds = 100;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);

    std::vector<pid_t> copies;
    for (int copy = 0; copy < 2; ++copy) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it neither returns into the test runner nor runs the
        // parent's exit handlers.
        if (pid == 0) {
            ::close(start[1]);
            ::_exit(runCopy(path, copy, copy == 0 ? 'a' : 'b', rounds, start[0]));
        }
        copies.push_back(pid);
    }
    // Closing the pipe releases both copies at the same moment.
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t pid : copies) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Exit status 1 means a wrong value and 2 a failed wait on the pipe; death by a signal
        // fails the check too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy saw a lost write or a torn value";
    }

    RegistryStore store(path);
    const RegValue last = read(store, "DefaultEncoder");
    EXPECT_TRUE(last == asRead(wholeValue('a', 6000)) || last == asRead(wholeValue('b', 6000)));
    // Rounds count from 0, so with 100 rounds the last value of each copy is "99".
    EXPECT_EQ(read(store, "Copy0"), asRead(std::to_string(rounds - 1)));
    EXPECT_EQ(read(store, "Copy1"), asRead(std::to_string(rounds - 1)));
    EXPECT_EQ(integrityCheck(path), "ok");
}

TEST(Concurrency, CopyKilledMidWriteLeavesOldOrNewValue) {
    TempFolder folder;
    const std::string path = folder.storePath();
    // Large values keep a commit in flight long enough for the kill to land inside one.
    const std::size_t size = 1 << 20;
    {
        // This store is closed before the first fork, so no child inherits it.
        RegistryStore store(path);
        write(store, "L3EncPath", wholeValue('o', size));
    }
    for (int attempt = 0; attempt < 12; ++attempt) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RegistryStore store(path);
            // The loop has no end: only the kill stops this child.
            for (int round = 0;; ++round) {
                write(store, "L3EncPath", wholeValue(round % 2 == 0 ? 'a' : 'b', size));
            }
        }
        // The delay grows from 5 ms to 82 ms over the 12 attempts, so the kill lands at different
        // points of opening and writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * attempt));
        ::kill(pid, SIGKILL);
        ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);

        RegistryStore store(path);
        const RegValue value = read(store, "L3EncPath");
        // The first value is still allowed, since a child may die before it commits anything.
        // Later attempts may also find what an earlier child left.
        EXPECT_TRUE(value == asRead(wholeValue('o', size)) || value == asRead(wholeValue('a', size)) ||
                    value == asRead(wholeValue('b', size)))
            << "attempt " << attempt << ": the value is missing or torn";
        EXPECT_EQ(integrityCheck(path), "ok") << "attempt " << attempt;
    }
}

TEST(Concurrency, StoreLockedPastTheWaitReadsNothingLosesWritesAndSaysSo) {
    TempFolder folder;
    const std::string path = folder.storePath();
    {
        RegistryStore store(path);
        write(store, "L3EncPath", "/e/L3");
    }
    RegistryStore store(path);
    EXPECT_FALSE(store.lockedOut());
    {
        test::HeldLock lock(path);
        EXPECT_EQ(read(store, "L3EncPath"), RegValue{});
        EXPECT_TRUE(store.lockedOut());
        // This write is given up, not queued: after the lock is released the old value must still
        // be there.
        write(store, "L3EncPath", "/other");
    }

    EXPECT_EQ(read(store, "L3EncPath"), asRead("/e/L3")) << "the lock has gone, and the write with it";
    // A second store shows that the old value is what the file holds, and that being locked out
    // belongs to one store object and not to the file.
    RegistryStore next(path);
    EXPECT_EQ(read(next, "L3EncPath"), asRead("/e/L3"));
    EXPECT_FALSE(next.lockedOut());
}

} // namespace
} // namespace vantrel
