/*
 * Checks the file queries and the process starter against a real system: real files, links and
 * FIFOs in temporary folders, and real child processes. The file tests are tables of paths with
 * the answer expected for each. The starter tests launch a fake encoder that writes its arguments,
 * session, descriptors and signal masks as a record into the folder named by
 * VANTREL_FAKE_ENCODER_DIR, which the test then reads back. Environment, signal settings and
 * children belong to the whole test process, so the order of setting, starting, restoring and
 * reaping matters throughout.
 */
#include <EncoderRecords.h>

#include <platform/PosixFileSystem.h>
#include <platform/PosixProcessStarter.h>

#include <RowName.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace vantrel {
namespace {

using test::TempDir;
using test::WriteFile;

// One question about the paths a and b, with the three answers expected for it.
struct FileCase {
    const char* name;
    std::string a; // relative to a folder holding "file", "other", "dir/", "hardlink", "symlink" to "file", "fifo"
    // Only sameFile() gets this one; existence and readability are asked of a alone.
    std::string b;
    // False for a folder as well as for a missing path, but true for a FIFO: see the rows Folder
    // and Fifo.
    bool existsA;
    // Equal text counts as the same file even where nothing exists (MissingSameText), but a
    // dangling link and its absent target do not (DanglingLink).
    bool same;
    bool readableA; // a regular file that can be read: what command-line mode accepts as its input
};

class PosixFiles : public testing::TestWithParam<FileCase> {
protected:
    PosixFiles() {
        WriteFile(dir.path() + "/file", "x");
        // Holds the same byte as "file", so the RegularFile row shows that equal content is not
        // taken for identity.
        WriteFile(dir.path() + "/other", "x");
        std::filesystem::create_directory(dir.path("dir"));
        // A hard link needs its target to exist, so "file" has to be written first; the symbolic
        // links below have no such need.
        std::filesystem::create_hard_link(dir.path("file"), dir.path("hardlink"));
        // The relative target is resolved from the link's own folder, whatever the working
        // directory of the test is.
        std::filesystem::create_symlink("file", dir.path("symlink"));
        // Nothing here ever creates "missing", so a query that follows this link finds nothing.
        std::filesystem::create_symlink("missing", dir.path("dangling"));
        ::mkfifo(dir.path("fifo").c_str(), 0644);
    }
    // An empty name stays empty: joined to the folder it would name the folder itself, and the
    // Empty row would no longer ask about an empty path.
    std::string at(const std::string& name) const { return name.empty() ? name : dir.path() + "/" + name; }

    TempDir dir;
    PosixFileSystem files;
};

TEST_P(PosixFiles, TellExistenceReadabilityAndIdentity) {
    EXPECT_EQ(files.exists(at(GetParam().a)), GetParam().existsA);
    EXPECT_EQ(files.isReadableFile(at(GetParam().a)), GetParam().readableA);
    EXPECT_EQ(files.sameFile(at(GetParam().a), at(GetParam().b)), GetParam().same);
}

// The columns after the name are a, b, existsA, same, readableA. Fifo reads: it exists, is not
// "file", and is no input to read.
INSTANTIATE_TEST_SUITE_P(Paths, PosixFiles,
                         testing::Values(FileCase{"RegularFile", "file", "other", true, false, true},
                                         FileCase{"SameText", "file", "file", true, true, true},
                                         FileCase{"HardLink", "hardlink", "file", true, true, true},
                                         FileCase{"SymbolicLink", "symlink", "file", true, true, true},
                                         FileCase{"Folder", "dir", "file", false, false, false},
                                         FileCase{"Missing", "missing", "file", false, false, false},
                                         FileCase{"MissingSameText", "missing", "missing", false, true, false},
                                         FileCase{"DanglingLink", "dangling", "missing", false, false, false},
                                         FileCase{"Fifo", "fifo", "file", true, false, false},
                                         FileCase{"Empty", "", "file", false, false, false}),
                         test::RowName{});

// A file the user might choose as encoder, and the kind programFile() must report for it.
struct ProgramCase {
    const char* name;
    std::string path; // relative to a folder of candidate encoders
    ProgramFile kind;
};

class PosixProgramFiles : public testing::TestWithParam<ProgramCase> {
protected:
    PosixProgramFiles() {
        WriteFile(dir.path("encoder"), "#!/bin/sh\n", 0755);
        WriteFile(dir.path("notes.txt"), "text", 0644);
        // 2 + 62 = 64 bytes, the length of a DOS header. The mode has no execute bit, so only the
        // content can make this file count as runnable. The zero bytes are built by count because
        // a plain literal would end at the first one.
        WriteFile(dir.path("L3ENC.EXE"), std::string("MZ") + std::string(62, '\0'), 0644);
        WriteFile(dir.path("vantrel"), "#!/bin/sh\n", 0755);
        WriteFile(dir.path("vantrel-console"), "#!/bin/sh\n", 0755);
        for (const char* module : {"vantrel-gui.so", "vantrel-console-window.so", "vantrel-sound.so"}) {
            // The literal is in two pieces because E is a hexadecimal digit: in one piece the
            // escape would be read as \x7fE instead of \x7f followed by ELF.
            WriteFile(dir.path(module),
                      "\x7f"
                      "ELF",
                      0644);
        }
        // Shares its prefix with the own programs yet must be Runnable, so a name that merely
        // starts with "vantrel" must not be enough for OwnProgram.
        WriteFile(dir.path("vantrel-l3enc"), "#!/bin/sh\n", 0755);
        // Named like an encoder but leading to vantrel: the answer has to come from the link's
        // target, not from the link's name.
        std::filesystem::create_symlink("vantrel", dir.path("l3enc"));
        std::filesystem::create_directory(dir.path("folder"));
        ::mkfifo(dir.path("fifo").c_str(), 0755);
    }

    TempDir dir;
    PosixFileSystem files;
};

// A FIFO must be judged without being opened: opening one blocks until a writer comes.
TEST_P(PosixProgramFiles, TellWhetherAChoiceCanBeAnEncoder) {
    // An empty choice is passed on as it is, since prefixing the folder would turn it into a path
    // of its own.
    EXPECT_EQ(files.programFile(GetParam().path.empty() ? "" : dir.path(GetParam().path)), GetParam().kind);
}

// The FIFO is created with mode 0755 and is still NotRunnable, so execute bits alone do not
// decide. The modules have mode 0644 and are still OwnProgram, so that answer does not depend on
// execute bits either.
INSTANTIATE_TEST_SUITE_P(
    Choices, PosixProgramFiles,
    testing::Values(ProgramCase{"Executable", "encoder", ProgramFile::Runnable},
                    ProgramCase{"BundledEncoder", "vantrel-l3enc", ProgramFile::Runnable},
                    ProgramCase{"WindowsProgramWithoutExecuteBit", "L3ENC.EXE", ProgramFile::Runnable},
                    ProgramCase{"TextFile", "notes.txt", ProgramFile::NotRunnable},
                    ProgramCase{"Fifo", "fifo", ProgramFile::NotRunnable},
                    ProgramCase{"Folder", "folder", ProgramFile::Folder},
                    ProgramCase{"Missing", "missing", ProgramFile::Missing},
                    ProgramCase{"Empty", "", ProgramFile::Missing},
                    ProgramCase{"VantrelItself", "vantrel", ProgramFile::OwnProgram},
                    ProgramCase{"Console", "vantrel-console", ProgramFile::OwnProgram},
                    ProgramCase{"WindowModule", "vantrel-gui.so", ProgramFile::OwnProgram},
                    ProgramCase{"ConsoleWindowModule", "vantrel-console-window.so", ProgramFile::OwnProgram},
                    ProgramCase{"SoundModule", "vantrel-sound.so", ProgramFile::OwnProgram},
                    ProgramCase{"LinkToVantrel", "l3enc", ProgramFile::OwnProgram}),
    test::RowName{});

// The two fixed strings are the same for every start here; argv, whose first element is the
// program to run, is what the tests vary.
Launch LaunchOf(std::vector<std::string> argv) {
    return {std::move(argv), "L3ENC", "out.mp3"};
}

// The starter's two ways, each through the one child start: detached through a middle process (the window, which
// runs on), and as a child of ours through posix_spawn (command-line mode, which ends at once).
using Parent = ChildOptions::Parent;

// Becomes part of a test's name, where GoogleTest takes only letters, digits and underscores.
std::string ParentName(Parent parent) {
    return parent == Parent::Detached ? "Detached" : "OurChild";
}

// Gives the fake encoder a fresh record folder for each test, so a count of records covers that
// test's starts alone.
class PosixStarter : public testing::Test {
protected:
    // Set in our own environment, from which the started encoder inherits it; it must be in place
    // before start().
    PosixStarter() { ::setenv("VANTREL_FAKE_ENCODER_DIR", records.path().c_str(), 1); }
    // Clears the hold as well, which one test sets: left behind, it would make a later test's
    // encoder wait for a release file that never comes.
    ~PosixStarter() override {
        ::unsetenv("VANTREL_FAKE_ENCODER_DIR");
        ::unsetenv("VANTREL_FAKE_ENCODER_HOLD");
    }

    // A child of ours that ran is reaped here, and must be the only one; a detached start leaves none.
    static void ExpectChildrenAfterRun(Parent parent) {
        // This wait blocks until the child ends, so an encoder on hold has to be released before
        // this function is called.
        if (parent == Parent::Ours) {
            EXPECT_GT(::waitpid(-1, nullptr, 0), 0) << "the encoder is not our child";
        }
        // Cleared so that an ECHILD left over from an earlier call cannot satisfy the check below.
        errno = 0;
        // With WNOHANG a child that still runs gives 0 and one that has ended gives its pid; only
        // having no child at all gives -1 with ECHILD.
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left behind";
        EXPECT_EQ(errno, ECHILD);
    }

    TempDir records;
    TempDir work;
    PosixProcessStarter starter;
};

// Runs each test once per Parent, without a console in between.
class PosixStarterWays : public PosixStarter, public testing::WithParamInterface<Parent> {
protected:
    // The empty first argument stands where ThroughConsole passes the console's path.
    PosixProcessStarter way{{}, GetParam()};
};

TEST_P(PosixStarterWays, ArgumentsArriveWholeAndNoShellRunsThem) {
    // Several arguments below would create this file if a shell ever interpreted them, for
    // instance "a; touch <marker>" run as two commands.
    const std::string marker = work.path() + "/ran";
    const std::vector<std::string> argv{
        VANTREL_FAKE_ENCODER,     "/my waves/it's \"a\" song.wav", "",  "a; touch " + marker, "a | touch " + marker,
        "`touch " + marker + "`", "$(touch " + marker + ")",       "*", "line\nbreak",        "-B64"};

    const LaunchResult launch = way.start(LaunchOf(argv));

    ASSERT_TRUE(launch.started) << launch.error;
    // start() returns while the encoder may still be running, so its record has to be waited for.
    const auto found = test::WaitForRecords(records.path(), 1);
    ASSERT_EQ(found.size(), 1U);
    // Compares the whole vector, so a dropped empty argument, a split at the line break or an
    // expanded "*" would each show.
    EXPECT_EQ(found[0].argv, argv);
    EXPECT_NE(::access(marker.c_str(), F_OK), 0) << "something ran a shell";
    ExpectChildrenAfterRun(GetParam());
}

TEST_P(PosixStarterWays, ChildHasASessionNullInputOurOutputAndDefaultSignals) {
    // While this file is absent the encoder stays alive, which gives the checks below a running
    // process to look at.
    const std::string release = work.path() + "/release";
    ::setenv("VANTREL_FAKE_ENCODER_HOLD", release.c_str(), 1);
    // What the encoder must not inherit from a caller: an ignored signal and a blocked one.
    struct sigaction ignore {};
    // An ignored signal stays ignored across exec and a blocked one stays blocked, whereas a
    // handler is reset. The starter must therefore undo both in the child.
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGINT, &ignore, &previous);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);

    const LaunchResult launch = way.start(LaunchOf({VANTREL_FAKE_ENCODER}));

    ::sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
    ::sigaction(SIGINT, &previous, nullptr);
    // Asserted only after the mask and the SIGINT action are restored: a failing ASSERT returns at
    // once and would leave them changed for later tests.
    ASSERT_TRUE(launch.started) << launch.error;
    const auto found = test::WaitForRecords(records.path(), 1);
    ASSERT_EQ(found.size(), 1U);
    const auto& info = found[0].info;
    const pid_t pid = std::stoi(info.at("pid"));
    // Signal 0 delivers nothing and only asks whether the process exists.
    EXPECT_EQ(::kill(pid, 0), 0) << "the encoder runs on after start() returned";
    EXPECT_NE(std::stoi(info.at("sid")), ::getsid(0)) << "the encoder shares our session";
    EXPECT_EQ(info.at("stdin"), "/dev/null");
    // readlink() writes no terminating zero. The buffer is cleared and one byte held back so that
    // the result is always a proper string.
    char ourStdout[4096] = {};
    ASSERT_GT(::readlink("/proc/self/fd/1", ourStdout, sizeof ourStdout - 1), 0);
    EXPECT_EQ(info.at("stdout"), ourStdout);
    EXPECT_EQ(info.at("sigblk"), "0000000000000000");
    // glibc's posix_spawn leaves its own two signals (32 and 33, below SIGRTMIN) ignored in the child, and no caller
    // can reach them; a glibc program installs its handlers for them when it first needs them.
    const unsigned long long glibcOwn = GetParam() == Parent::Ours ? 0x180000000ULL : 0;
    // Signal n is bit n - 1 of the mask, so 32 and 33 are bits 31 and 32, together 0x180000000. An
    // inherited SIGINT (2) would be 0x2, which the exemption leaves visible.
    EXPECT_EQ(std::stoull(info.at("sigign"), nullptr, 16) & ~glibcOwn, 0U) << info.at("sigign");
    // Lets the encoder end. It has to come before the next call, which for Parent::Ours blocks
    // until the child has ended.
    WriteFile(release, "");
    ExpectChildrenAfterRun(GetParam());
    // A detached encoder is not our child and cannot be waited for with waitpid(), so its end is
    // watched by pid.
    EXPECT_TRUE(test::WaitUntilEnded(pid));
}

INSTANTIATE_TEST_SUITE_P(Ways, PosixStarterWays, testing::Values(Parent::Detached, Parent::Ours),
                         [](const testing::TestParamInfo<Parent>& row) { return ParentName(row.param); });

struct RefusalCase {
    const char* name;
    std::string content; // empty: no file at all
    // Has no effect in the NoSuchFile row, where no file is written.
    unsigned mode;
    int error;
};

class PosixStarterRefusal : public PosixStarter, public testing::WithParamInterface<std::tuple<Parent, RefusalCase>> {};

TEST_P(PosixStarterRefusal, ReportsTheSystemsReason) {
    const auto& [parent, refusal] = GetParam();
    const std::string program = work.path() + "/encoder";
    if (!refusal.content.empty()) {
        WriteFile(program, refusal.content, refusal.mode);
    }

    // The failure happens at exec in the child, yet start() itself must return it.
    const LaunchResult launch = PosixProcessStarter({}, parent).start(LaunchOf({program, "in.wav", "out.mp3"}));

    EXPECT_FALSE(launch.started);
    EXPECT_EQ(launch.error, std::strerror(refusal.error));
    // Both ways are held to the same result: after a refused start even Parent::Ours leaves
    // nothing to reap, so the starter has to collect the failed child itself.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "a child was left behind";
}

// Two parents times three programs make six tests, named for example DetachedNoSuchFile. The last
// program has its execute bits but no "#!" line, so exec gives ENOEXEC; a start in the manner of
// execvp() would hand it to a shell instead.
INSTANTIATE_TEST_SUITE_P(Programs, PosixStarterRefusal,
                         testing::Combine(testing::Values(Parent::Detached, Parent::Ours),
                                          testing::Values(RefusalCase{"NoSuchFile", "", 0, ENOENT},
                                                          RefusalCase{"NotExecutable", "#!/bin/sh\n", 0644, EACCES},
                                                          RefusalCase{"NotAnExecutableFormat",
                                                                      "plain text, no program\n", 0755, ENOEXEC})),
                         [](const testing::TestParamInfo<std::tuple<Parent, RefusalCase>>& row) {
                             return ParentName(std::get<0>(row.param)) + std::get<1>(row.param).name;
                         });

// The second start does not wait for the first encoder to end. Only the pids are compared, because
// the order of the two records is not fixed.
TEST_F(PosixStarter, TwoStartsRunTwoProcesses) {
    ASSERT_TRUE(starter.start(LaunchOf({VANTREL_FAKE_ENCODER, "first"})).started);
    ASSERT_TRUE(starter.start(LaunchOf({VANTREL_FAKE_ENCODER, "second"})).started);

    const auto found = test::WaitForRecords(records.path(), 2);
    ASSERT_EQ(found.size(), 2U);
    EXPECT_NE(found[0].info.at("pid"), found[1].info.at("pid"));
}

// Through the console, as the window starts every encoder: the starter still learns the encoder's own exec result
// before it returns, and the encoder writes to a terminal of the console's. No display here: the console then passes
// the encoder's output on to its own.
class ThroughConsole : public PosixStarter, public testing::WithParamInterface<Parent> {
protected:
    ThroughConsole() {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
    }

    PosixProcessStarter console{VANTREL_CONSOLE, GetParam()};
};

TEST_P(ThroughConsole, EncoderRunsOnATerminalWithItsArgumentsUnchangedAndDefaultSignals) {
    // The last argument reads like options but is a single string, and it must reach the encoder
    // whole instead of being taken up on the way.
    const std::vector<std::string> argv{VANTREL_FAKE_ENCODER, "/my waves/in.wav", "", "-- --report-fd 9"};

    const LaunchResult launch = console.start(LaunchOf(argv));

    ASSERT_TRUE(launch.started) << launch.error;
    const auto found = test::WaitForRecords(records.path(), 1);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].argv, argv);
    // rfind() from position 0 can match only at the start, so this is a test for the prefix
    // "/dev/pts/".
    EXPECT_EQ(found[0].info.at("stdout").rfind("/dev/pts/", 0), 0U) << found[0].info.at("stdout");
    EXPECT_EQ(found[0].info.at("stdin"), "/dev/null");
    EXPECT_EQ(found[0].info.at("sid"), found[0].info.at("pid")) << "the encoder leads a session of its own";
    // The console ignores SIGPIPE for itself; an encoder that inherited it would write on into a closed pipe.
    const unsigned long long brokenPipe = 1ULL << (SIGPIPE - 1);
    // SIGPIPE is 13, so the bit is 1 << 12 = 0x1000. The other signals in the mask are not judged
    // here.
    EXPECT_EQ(std::stoull(found[0].info.at("sigign"), nullptr, 16) & brokenPipe, 0U) << found[0].info.at("sigign");
    ExpectChildrenAfterRun(GetParam());
}

TEST_P(ThroughConsole, RefusedEncoderIsReportedWithTheSystemsReason) {
    const LaunchResult launch = console.start(LaunchOf({work.path() + "/no-such-encoder"}));

    EXPECT_FALSE(launch.started);
    EXPECT_EQ(launch.error, std::strerror(ENOENT));
    // For Parent::Ours there is a child to reap although the start failed: the console itself did
    // run. A direct start that is refused leaves none.
    ExpectChildrenAfterRun(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Ways, ThroughConsole, testing::Values(Parent::Detached, Parent::Ours),
                         [](const testing::TestParamInfo<Parent>& row) { return ParentName(row.param); });

// A console that cannot be found must not cost the user the encoding. That the encoder has our own
// stdout, not a terminal under /dev/pts/ opened for it, shows that it was started directly.
TEST_F(PosixStarter, WithoutTheConsoleTheEncoderStartsDirectly) {
    PosixProcessStarter console(work.path() + "/no-such-console");

    ASSERT_TRUE(console.start(LaunchOf({VANTREL_FAKE_ENCODER})).started);

    const auto found = test::WaitForRecords(records.path(), 1);
    ASSERT_EQ(found.size(), 1U);
    char ourStdout[4096] = {};
    ASSERT_GT(::readlink("/proc/self/fd/1", ourStdout, sizeof ourStdout - 1), 0);
    EXPECT_EQ(found[0].info.at("stdout"), ourStdout);
}

} // namespace
} // namespace vantrel
