/*
 * Checks what happens around an encoding: restoring the state from the settings, joining the
 * program's arguments, explaining unreadable settings, saving the chosen encoder and running
 * command-line mode from start to finish. FakeSettings records reads and writes in order, so the
 * tests fix the order of access as well as the values. The command-line cases tie the rest
 * together: settings give the state, DoCommandExec checks the input, encodes and writes the choice
 * back, and its status tells how it went.
 */
#include <FakeServices.h>

#include <core/Tables.h>

#include <RowName.h>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using namespace std::string_literals;
using test::FakeServices;
using test::FakeSettings;

struct LoadCase {
    const char* name;
    std::map<std::string, std::string> stored;
    std::string l3encPath;
    std::string tompgPath;
    EncoderKind encoder;
};

class LoadSettingsFrom : public testing::TestWithParam<LoadCase> {};

// The reads are compared as a list, so an extra key, a missing one or another order fails. The
// file names start out empty, because nothing about them is stored.
TEST_P(LoadSettingsFrom, RestoresPathsAndEncoderThenDefaultTables) {
    FakeSettings settings;
    settings.stored = GetParam().stored;
    const EncodingState state = test::StartedState(settings);

    EXPECT_EQ(settings.reads, (std::vector<std::string>{"L3EncPath", "TOMPGPath", "DefaultEncoder"}));
    EXPECT_EQ(state.L3EncPath, GetParam().l3encPath);
    EXPECT_EQ(state.TOMPGPath, GetParam().tompgPath);
    EXPECT_EQ(state.Encoder, GetParam().encoder);
    EXPECT_TRUE(state.InputPath.empty());
    EXPECT_TRUE(state.OutputPath.empty());
    EXPECT_EQ(state.BitrateEntries, BitrateTable());
    // The index is signed, and a -1 would turn into a huge number in the cast; at() then throws
    // and fails the test, where [] would read outside the list.
    EXPECT_EQ(state.BitrateEntries.at(static_cast<std::size_t>(state.BitrateIndex)), " 128");
    EXPECT_EQ(state.SamplerateEntries, SamplerateTable());
    EXPECT_EQ(state.SamplerateEntries.at(static_cast<std::size_t>(state.SamplerateIndex)), "44100");
}

// Paths are taken over as stored, without a look at whether a file is there. Of the tokens, just
// the exact "TOMPG" switches the encoder: "tompg", "TOMP", "LAME" and empty text leave L3ENC in
// place, the same as no entry.
INSTANTIATE_TEST_SUITE_P(
    Stores, LoadSettingsFrom,
    testing::Values(LoadCase{"NothingStored", {}, "", "", EncoderKind::L3ENC},
                    LoadCase{"Paths",
                             {{"L3EncPath", "/opt/enc/l3enc"}, {"TOMPGPath", "/opt/my enc/tompg"}},
                             "/opt/enc/l3enc",
                             "/opt/my enc/tompg",
                             EncoderKind::L3ENC},
                    LoadCase{"TOMPGToken", {{"DefaultEncoder", "TOMPG"}}, "", "", EncoderKind::TOMPG},
                    LoadCase{"L3ENCToken", {{"DefaultEncoder", "L3ENC"}}, "", "", EncoderKind::L3ENC},
                    LoadCase{"UnknownTokenKeepsL3ENC", {{"DefaultEncoder", "LAME"}}, "", "", EncoderKind::L3ENC},
                    LoadCase{"TokenComparedExactly", {{"DefaultEncoder", "tompg"}}, "", "", EncoderKind::L3ENC},
                    LoadCase{"TokenCutShort", {{"DefaultEncoder", "TOMP"}}, "", "", EncoderKind::L3ENC},
                    LoadCase{"EmptyToken", {{"DefaultEncoder", ""}}, "", "", EncoderKind::L3ENC}),
    test::RowName{});

struct ArgumentCase {
    const char* name;
    // Begins with the program's own name, as main receives it; that name must not show up in the
    // text.
    std::vector<const char*> argv;
    std::string text;
};

class ArgumentTextOf : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentTextOf, JoinsTheArgumentsBySingleSpaces) {
    const std::vector<const char*>& argv = GetParam().argv;
    // The vector has no null pointer at its end, unlike the argv of main, so ArgumentText has to
    // stop at the count it is given.
    EXPECT_EQ(ArgumentText(static_cast<int>(argv.size()), argv.data()), GetParam().text);
}

// A path with blanks gives the same text whether the shell passed it whole or in two words, so an
// unquoted path still works. Quotes that reach the program are kept as characters. One empty
// argument cannot be told from none.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ArgumentTextOf,
    testing::Values(ArgumentCase{"None", {"vantrel"}, ""},
                    ArgumentCase{"OnePathWithSpaces", {"vantrel", "/my waves/song.wav"}, "/my waves/song.wav"},
                    ArgumentCase{"SeveralWords", {"vantrel", "/my", "waves/song.wav"}, "/my waves/song.wav"},
                    ArgumentCase{"QuotesKept", {"vantrel", "\"a b.wav\""}, "\"a b.wav\""},
                    ArgumentCase{"EmptyArgument", {"vantrel", ""}, ""}),
    test::RowName{});

// Why the settings could not be read, when they could not: a lock outranks a store that cannot be used, since it is
// what ends command-line mode.
struct UnreadableCase {
    const char* name;
    // Holds the path of the locked store, and the next field that of the unusable one; empty means
    // that the trouble is absent.
    std::string locked;
    std::string unusable;
    std::string sentence;
};

class UnreadableSettingsOf : public testing::TestWithParam<UnreadableCase> {};

// Readable settings give an empty sentence, so the result also serves as the answer to whether
// anything is wrong.
TEST_P(UnreadableSettingsOf, SaysWhyInOneSentence) {
    FakeSettings settings;
    settings.locked = GetParam().locked;
    settings.unusable = GetParam().unusable;
    EXPECT_EQ(UnreadableSettings(settings), GetParam().sentence);
}

const std::string Store = "/h/.config/vantrel/registry.sqlite3";
// Built from Store while the program starts, so it must stay below it: within one source file such
// constants are initialised from top to bottom.
const std::string Locked = "Cannot read the settings: they are locked by another Vantrel (" + Store + ").";

// With both troubles present the sentence about the lock comes alone; the two are not joined.
INSTANTIATE_TEST_SUITE_P(
    Stores, UnreadableSettingsOf,
    testing::Values(UnreadableCase{"Readable", "", "", ""}, UnreadableCase{"Locked", Store, "", Locked},
                    UnreadableCase{"Unusable", "", Store,
                                   "Cannot use the settings: " + Store +
                                       " (or its journal) is not a settings file of Vantrel's, so it is left alone; "
                                       "going on with the defaults, and nothing will be remembered."},
                    UnreadableCase{"LockedAndUnusable", Store, Store, Locked}),
    test::RowName{});

// The token is written on each of the two calls, also when the encoder is still the default one,
// so a default choice is stored like any other.
TEST(TerminateApp, SavesTheChosenEncoder) {
    FakeSettings settings;
    EncodingState state;
    TerminateApp(state, settings);
    state.Encoder = EncoderKind::TOMPG;
    TerminateApp(state, settings);
    using Write = std::pair<std::string, std::string>;
    EXPECT_EQ(settings.writes, (std::vector<Write>{{"DefaultEncoder", "L3ENC"}, {"DefaultEncoder", "TOMPG"}}));
}

struct CommandExecCase {
    const char* name;
    EncoderKind encoder;
    bool encoderStored; // a file exists at the stored path
    // Empty means that the dialog is cancelled.
    std::string chooserAnswer;
    LaunchResult launch;
    std::string argumentText;
    ExitStatus status;
    // Launches that were tried, refused ones included: the LaunchRefused row expects a vector here
    // although nothing ran.
    std::vector<std::vector<std::string>> started;
    std::vector<std::pair<std::string, std::string>> writes;
    std::string reportedPart; // empty: nothing reported
    // Comes last and has a default, so that rows with a readable input can leave it out.
    bool inputReadable = true;
};

class CommandExec : public testing::TestWithParam<CommandExecCase> {};

TEST_P(CommandExec, EncodesWithDefaultsSavesTheChoiceAndGivesTheStatus) {
    const CommandExecCase& c = GetParam();
    FakeServices fakes;
    // Both paths are stored in each case. A row with encoderStored false thus means a stored path
    // whose file is gone, not an empty path.
    fakes.settings.stored = {{"L3EncPath", "/enc/l3enc"},
                             {"TOMPGPath", "/enc/tompg"},
                             {"DefaultEncoder", c.encoder == EncoderKind::TOMPG ? "TOMPG" : "L3ENC"}};
    if (c.encoderStored) {
        // This assignment replaces the whole set, so the input has to be inserted after it.
        fakes.files.files = {"/enc/l3enc", "/enc/tompg"};
    }
    if (c.inputReadable) {
        fakes.files.files.insert(c.argumentText);
    }
    fakes.chooser.answers = {c.chooserAnswer};
    fakes.processes.result = c.launch;
    EncodingState state = test::StartedState(fakes.settings);

    EXPECT_EQ(DoCommandExec(state, c.argumentText, fakes.services), c.status);

    EXPECT_EQ(fakes.processes.started, c.started);
    // A question is expected just where the input can be read and the encoder is missing; an
    // unreadable input ends the run before the user is bothered.
    EXPECT_EQ(fakes.chooser.calls.size(), !c.encoderStored && c.inputReadable ? 1U : 0U);
    // The choice of encoder is written last, whatever the outcome, so the failing rows expect that
    // write too.
    EXPECT_EQ(fakes.settings.writes, c.writes);
    if (c.reportedPart.empty()) {
        EXPECT_TRUE(fakes.reporter.lines.empty());
    } else {
        ASSERT_EQ(fakes.reporter.lines.size(), 1U);
        EXPECT_NE(fakes.reporter.lines[0].find(c.reportedPart), std::string::npos) << fakes.reporter.lines[0];
    }
}

// What the fake launcher answers. The ExitStatus::Started in the rows is something else: the
// status that DoCommandExec hands back.
const LaunchResult Started{true, {}};
const LaunchResult Refused{false, "Exec format error"};
using Vectors = std::vector<std::vector<std::string>>;
using Writes = std::vector<std::pair<std::string, std::string>>;

// The output name follows the rule of cutting three characters: "ab" gives "mp3", and the quoted
// text gives SONG.Wmp3 with its opening quote left over. Given /w/song.mp3 the rule returns the
// same name, which leads to OutputIsInput; if that file cannot be read, InputNotReadable wins, as
// it is checked earlier. LocatedThenStarted writes the path before the encoder. A cancelled
// dialog, silent in StartEncoding, is reported here with the name of the program that was not
// found.
INSTANTIATE_TEST_SUITE_P(
    Runs, CommandExec,
    testing::Values(
        CommandExecCase{
            "StoredL3ENC", EncoderKind::L3ENC, true, "", Started, "C:\\WAV\\SONG.WAV", ExitStatus::Started,
            Vectors{{"/enc/l3enc", "C:\\WAV\\SONG.WAV", "C:\\WAV\\SONG.mp3", "-br", "128000", "-sr", "44100"}},
            Writes{{"DefaultEncoder", "L3ENC"}}, ""},
        CommandExecCase{"StoredTOMPG", EncoderKind::TOMPG, true, "", Started, "/w/song.wav", ExitStatus::Started,
                        Vectors{{"/enc/tompg", "/w/song.wav", "/w/song.mp3", "-B64"}},
                        Writes{{"DefaultEncoder", "TOMPG"}}, ""},
        CommandExecCase{"QuotedTextKeptWhole", EncoderKind::TOMPG, true, "", Started, "\"C:\\MY WAVES\\SONG.WAV\"",
                        ExitStatus::Started,
                        Vectors{{"/enc/tompg", "\"C:\\MY WAVES\\SONG.WAV\"", "\"C:\\MY WAVES\\SONG.Wmp3", "-B64"}},
                        Writes{{"DefaultEncoder", "TOMPG"}}, ""},
        CommandExecCase{"ShortTextGivesMp3", EncoderKind::TOMPG, true, "", Started, "ab", ExitStatus::Started,
                        Vectors{{"/enc/tompg", "ab", "mp3", "-B64"}}, Writes{{"DefaultEncoder", "TOMPG"}}, ""},
        CommandExecCase{"LocatedThenStarted", EncoderKind::L3ENC, false, "/new/l3enc", Started, "/w/a.wav",
                        ExitStatus::Started,
                        Vectors{{"/new/l3enc", "/w/a.wav", "/w/a.mp3", "-br", "128000", "-sr", "44100"}},
                        Writes{{"L3EncPath", "/new/l3enc"}, {"DefaultEncoder", "L3ENC"}}, ""},
        CommandExecCase{"LocateCancelled", EncoderKind::TOMPG, false, "", Started, "/w/a.wav", ExitStatus::NotLocated,
                        Vectors{}, Writes{{"DefaultEncoder", "TOMPG"}}, "TOMPG.EXE"},
        CommandExecCase{"LaunchRefused", EncoderKind::L3ENC, true, "", Refused, "/w/a.wav", ExitStatus::LaunchRefused,
                        Vectors{{"/enc/l3enc", "/w/a.wav", "/w/a.mp3", "-br", "128000", "-sr", "44100"}},
                        Writes{{"DefaultEncoder", "L3ENC"}}, "Exec format error"},
        CommandExecCase{"OutputIsInput", EncoderKind::L3ENC, true, "", Started, "/w/song.mp3",
                        ExitStatus::OutputIsInput, Vectors{}, Writes{{"DefaultEncoder", "L3ENC"}}, "/w/song.mp3"},
        CommandExecCase{"InputNotReadableAsksForNothing", EncoderKind::TOMPG, false, "/new/tompg", Started,
                        "/w/gone.wav", ExitStatus::InputNotReadable, Vectors{}, Writes{{"DefaultEncoder", "TOMPG"}},
                        "Nothing to encode: /w/gone.wav is not a readable file.", false},
        CommandExecCase{"InputNotReadableBeforeOutputIsInput", EncoderKind::L3ENC, true, "", Started, "/w/song.mp3",
                        ExitStatus::InputNotReadable, Vectors{}, Writes{{"DefaultEncoder", "L3ENC"}},
                        "is not a readable file", false}),
    test::RowName{});

} // namespace
} // namespace vantrel
