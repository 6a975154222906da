/*
 * Drives StartEncoding once per encoder against fake services and checks the whole path: refuse an
 * output that is the input, make sure the encoder is located, ask for it if not, store the answer,
 * start the process. The fakes are scripted first (answers, existing files, kinds of program,
 * launch result) and afterwards hold what was asked, written, started and reported. They keep
 * collecting across several starts within one test, so the expected counts are totals for the
 * test.
 */
#include <FakeServices.h>

#include <RowName.h>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using Args = std::vector<std::string>;
using Writes = std::vector<std::pair<std::string, std::string>>;

struct RunnerCase {
    const char* name;
    EncoderKind encoder;
    // A pointer to the member that holds this encoder's path, so that one test body can set and
    // read either L3EncPath or TOMPGPath.
    std::string EncodingState::*path;
    const char* title;
    const char* settingName;
    Args options; // what follows the two file names
};

// Each flow runs through StartEncoding, with the state as start-up leaves it.
class Runner : public testing::TestWithParam<RunnerCase> {
protected:
    // The settings are still empty when the state is made from them, so a test begins with no
    // encoder located. The bitrate and sample rate stay at their defaults, which is where 128000,
    // 44100 and -B64 in the rows come from.
    Runner() {
        state = test::StartedState(fakes.settings);
        state.Encoder = GetParam().encoder;
        state.InputPath = "/w/my song.wav";
        state.OutputPath = "/w/my song.mp3";
    }

    // Returns a reference into state, so assigning to it plays the part of a path stored earlier.
    std::string& encoderPath() { return state.*GetParam().path; }

    // The file names contain a blank and must still arrive as one argument each.
    Args argvFor(const std::string& encoder) const {
        Args argv{encoder, "/w/my song.wav", "/w/my song.mp3"};
        argv.insert(argv.end(), GetParam().options.begin(), GetParam().options.end());
        return argv;
    }

    test::FakeServices fakes;
    EncodingState state;
};

// With an empty path the chooser comes first, and its answer goes three ways: into the state, into
// the settings under the encoder's own name, and into the first argument of the process.
TEST_P(Runner, FirstStartAsksStoresAndStarts) {
    fakes.chooser.answers = {"/enc/chosen"};
    // Lists the chosen file as existing.
    fakes.files.files = {"/enc/chosen"};

    EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::Started);

    ASSERT_EQ(fakes.chooser.calls.size(), 1U);
    const test::ChooserCall& call = fakes.chooser.calls[0];
    EXPECT_EQ(call.title, GetParam().title);
    ASSERT_EQ(call.filters.size(), 1U);
    EXPECT_EQ(call.filters[0].description, "Program files (*.exe)");
    EXPECT_EQ(call.filters[0].pattern, "*.exe");
    EXPECT_EQ(call.fileName, "");
    EXPECT_EQ(fakes.settings.writes, (Writes{{GetParam().settingName, "/enc/chosen"}}));
    EXPECT_EQ(encoderPath(), "/enc/chosen");
    EXPECT_EQ(fakes.processes.started, std::vector<Args>{argvFor("/enc/chosen")});
}

// The file must be listed as existing, or the second start would take the stored path for a lost
// one and ask again. Three starts give three processes but one question and one write.
TEST_P(Runner, LaterStartsAskNothingWriteNothingAndEachStartsAProcess) {
    fakes.chooser.answers = {"/enc/chosen"};
    fakes.files.files = {"/enc/chosen"};
    ASSERT_EQ(StartEncoding(state, fakes.services), RunOutcome::Started);

    EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::Started);
    EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::Started);

    EXPECT_EQ(fakes.chooser.calls.size(), 1U);
    EXPECT_EQ(fakes.settings.writes.size(), 1U);
    EXPECT_EQ(fakes.processes.started, std::vector<Args>(3, argvFor("/enc/chosen")));
}

// /enc/old is not among the fake's files, so the stored path no longer counts. The new path is not
// listed there either and is still accepted: a fresh choice is turned down by its kind in
// programs, not by its absence from files.
TEST_P(Runner, StoredFileGoneAsksAgainAndReplacesIt) {
    encoderPath() = "/enc/old";
    fakes.chooser.answers = {"/enc/new"};

    EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::Started);

    EXPECT_EQ(fakes.chooser.calls.size(), 1U);
    EXPECT_EQ(fakes.settings.writes, (Writes{{GetParam().settingName, "/enc/new"}}));
    EXPECT_EQ(fakes.processes.started, std::vector<Args>{argvFor("/enc/new")});
}

// No answers are scripted, and the chooser then acts as cancelled. Both rounds use the same fakes:
// one with no path at all, one with a path whose file is gone, hence two questions at the end. A
// lost path is kept, not cleared, and StartEncoding itself reports nothing for a cancel.
TEST_P(Runner, CancelStartsAndStoresNothingAndKeepsThePath) {
    for (const std::string stored : {"", "/enc/gone"}) {
        encoderPath() = stored;
        const EncodingState before = state;

        EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::Cancelled);

        EXPECT_EQ(encoderPath(), stored);
        EXPECT_EQ(state.InputPath, before.InputPath);
        EXPECT_EQ(state.OutputPath, before.OutputPath);
    }
    EXPECT_EQ(fakes.chooser.calls.size(), 2U);
    EXPECT_TRUE(fakes.settings.writes.empty());
    EXPECT_TRUE(fakes.processes.started.empty());
    EXPECT_TRUE(fakes.reporter.lines.empty());
}

// Locating and launching are separate steps: the choice is stored before the launch is tried, and
// a refusal does not undo it. The second start therefore goes straight to the launch and adds a
// second report, while questions and writes stay at one.
TEST_P(Runner, RefusedLaunchIsReportedAndThePathKept) {
    fakes.chooser.answers = {"/enc/not a program"};
    fakes.files.files = {"/enc/not a program"};
    fakes.processes.result = {false, "Exec format error"};

    EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::LaunchRefused);
    EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::LaunchRefused);

    EXPECT_EQ(encoderPath(), "/enc/not a program");
    EXPECT_EQ(fakes.settings.writes, (Writes{{GetParam().settingName, "/enc/not a program"}}));
    EXPECT_EQ(fakes.chooser.calls.size(), 1U) << "the kept path is tried again without asking";
    ASSERT_EQ(fakes.reporter.lines.size(), 2U);
    EXPECT_NE(fakes.reporter.lines[0].find("/enc/not a program"), std::string::npos) << fakes.reporter.lines[0];
    EXPECT_NE(fakes.reporter.lines[0].find("Exec format error"), std::string::npos) << fakes.reporter.lines[0];
}

TEST_P(Runner, ChoicesThatCannotBeAnEncoderAreRefusedAndAskedAgain) {
    const std::pair<const char*, ProgramFile> refused[] = {
        {"/usr/bin/vantrel", ProgramFile::OwnProgram},
        {"/usr/lib/vantrel/vantrel-gui.so", ProgramFile::OwnProgram},
        {"/enc", ProgramFile::Folder},
        {"/enc/notes.txt", ProgramFile::NotRunnable},
        {"/enc/typed-name", ProgramFile::Missing},
    };
    // Queues the answers in the order of the array, which lets the reports be matched to them by
    // position further down.
    for (const auto& [path, kind] : refused) {
        fakes.files.programs[path] = kind;
        fakes.chooser.answers.push_back(path);
    }
    fakes.chooser.answers.push_back("/enc/real");
    fakes.files.files = {"/enc/real"};

    // One call to StartEncoding goes round the question until a choice is acceptable: five
    // refusals and one success make six questions, five reports and a single write.
    EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::Started);

    EXPECT_EQ(fakes.chooser.calls.size(), std::size(refused) + 1);
    EXPECT_EQ(fakes.settings.writes, (Writes{{GetParam().settingName, "/enc/real"}}));
    EXPECT_EQ(fakes.processes.started, std::vector<Args>{argvFor("/enc/real")});
    ASSERT_EQ(fakes.reporter.lines.size(), std::size(refused));
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        EXPECT_NE(fakes.reporter.lines[i].find(refused[i].first), std::string::npos) << fakes.reporter.lines[i];
    }
}

// The one scripted answer is refused and the second question finds no answer left, which counts as
// a cancel. The refused path must not linger in the state.
TEST_P(Runner, RefusedChoiceThenCancelStoresNothing) {
    fakes.files.programs["/usr/bin/vantrel"] = ProgramFile::OwnProgram;
    fakes.chooser.answers = {"/usr/bin/vantrel"};

    EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::Cancelled);

    EXPECT_EQ(fakes.chooser.calls.size(), 2U);
    EXPECT_TRUE(fakes.settings.writes.empty());
    EXPECT_TRUE(fakes.processes.started.empty());
    EXPECT_EQ(encoderPath(), "");
}

TEST_P(Runner, StoredPartOfVantrelCountsAsNotLocated) {
    encoderPath() = "/usr/bin/vantrel";
    // The stored file does exist here, so it is its kind, not its absence, that brings the
    // question. The bundled encoder beside it has no entry in programs and is accepted.
    fakes.files.files = {"/usr/bin/vantrel", "/usr/bin/vantrel-l3enc"};
    fakes.files.programs["/usr/bin/vantrel"] = ProgramFile::OwnProgram;
    fakes.chooser.answers = {"/usr/bin/vantrel-l3enc"};

    EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::Started);

    EXPECT_EQ(fakes.chooser.calls.size(), 1U);
    EXPECT_EQ(fakes.settings.writes, (Writes{{GetParam().settingName, "/usr/bin/vantrel-l3enc"}}));
    EXPECT_EQ(fakes.processes.started, std::vector<Args>{argvFor("/usr/bin/vantrel-l3enc")});
}

TEST_P(Runner, OutputNamingTheInputIsRefusedBeforeAnything) {
    encoderPath() = "/enc/stored";
    fakes.files.files = {"/enc/stored"};
    // Makes the two spellings lead to one file, so the second pair can be recognised only by
    // asking the file service, not by comparing text.
    fakes.files.links = {{"/w/Song.WAV", "/w/song.wav"}};
    for (const auto& [input, output] : {std::pair<std::string, std::string>{"/w/song.mp3", "/w/song.mp3"},
                                        std::pair<std::string, std::string>{"/w/song.wav", "/w/Song.WAV"}}) {
        state.InputPath = input;
        state.OutputPath = output;

        EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::OutputIsInput) << output;
    }
    // The state still holds the last pair. With no encoder located, the refusal must come before
    // the chooser, since asking for a program would be pointless.
    encoderPath() = "";
    EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::OutputIsInput) << "no locate dialog first";

    EXPECT_TRUE(fakes.processes.started.empty());
    EXPECT_TRUE(fakes.chooser.calls.empty());
    EXPECT_TRUE(fakes.settings.writes.empty());
    ASSERT_EQ(fakes.reporter.lines.size(), 3U);
    // The second report comes from the linked pair and names the output as it was given, not the
    // file it leads to.
    EXPECT_NE(fakes.reporter.lines[1].find("/w/Song.WAV"), std::string::npos) << fakes.reporter.lines[1];
}

// Two empty names are equal, yet they do not count as output naming the input. They stay in the
// vector as empty arguments, so the options keep their places after them.
TEST_P(Runner, EmptyInputAndOutputStartAllTheSame) {
    encoderPath() = "/enc/stored";
    fakes.files.files = {"/enc/stored"};
    state.InputPath.clear();
    state.OutputPath.clear();

    EXPECT_EQ(StartEncoding(state, fakes.services), RunOutcome::Started);

    ASSERT_EQ(fakes.processes.started.size(), 1U);
    EXPECT_EQ(fakes.processes.started[0][1], "");
    EXPECT_EQ(fakes.processes.started[0][2], "");
}

INSTANTIATE_TEST_SUITE_P(Encoders, Runner,
                         testing::Values(RunnerCase{"L3ENC", EncoderKind::L3ENC, &EncodingState::L3EncPath,
                                                    "Where is L3ENC.EXE?", "L3EncPath",
                                                    Args{"-br", "128000", "-sr", "44100"}},
                                         RunnerCase{"TOMPG", EncoderKind::TOMPG, &EncodingState::TOMPGPath,
                                                    "Where is TOMPG.EXE?", "TOMPGPath", Args{"-B64"}}),
                         test::RowName{});

} // namespace
} // namespace vantrel
