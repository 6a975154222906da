#include "CliRun.h"
#include "EncodeSupport.h"

#include <HeldLock.h>
#include <Processes.h>
#include <RowName.h>
#include <core/ExitStatus.h>
#include <core/Startup.h>
#include <settings/Registry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <utility>

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::CountStartingWith;
using test::DecodeWithMpg123;
using test::FirstFrameHeader;
using test::RunEncoder;

const std::string L3Enc = VANTREL_L3ENC;
const std::string Tompg = VANTREL_TOMPG;
constexpr double ToneSeconds = 3.0;
// mpg123 drops LAME's encoder delay and padding as the tag frame tells it; at the lowest bitrates LAME writes no
// tag, and about two frames' worth stays in.
constexpr double SecondsTolerance = 0.06;

int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class EncodeFixture {
protected:
    std::string inWork(const std::string& name) const { return home.work() + "/" + name; }
    // An encoder's hidden temporary files for this output name.
    int temporaries(const std::string& outputName) const { return CountStartingWith(home.work(), "." + outputName); }

    test::CliHome home;
};

// Vantrel in command-line mode with one of the bundled encoders stored: the whole way from a WAV file to an MP3
// that another decoder plays, at the fixed 128 kbit/s and 44100 Hz of that mode.
struct StoredEncoder {
    std::string name;
    std::string pathValue;
    std::string encoder;
    std::optional<std::string> defaultEncoder;
};

class CommandLineEncoding : public EncodeFixture, public testing::TestWithParam<StoredEncoder> {};

TEST_P(CommandLineEncoding, WaveBecomesAnMp3ThatDecodesToTheSameLength) {
    VANTREL_SKIP_WITHOUT("mpg123");
    const StoredEncoder& row = GetParam();
    home.store(row.pathValue, row.encoder);
    if (row.defaultEncoder) {
        home.store("DefaultEncoder", *row.defaultEncoder);
    }
    const std::string input = inWork("SONG.WAV");
    test::WriteTone(input, ToneSeconds, 44100, 2);

    const test::Finished run = test::RunProgram({input}, home);

    ASSERT_TRUE(run.ended);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_TRUE(test::WaitUntilNoEncoderOn(input)) << "the encoder is still running";
    EXPECT_EQ(temporaries("SONG.mp3"), 0);
    const std::string output = inWork("SONG.mp3");
    ASSERT_TRUE(fs::exists(output)) << run.errors;
    const test::FrameHeader header = FirstFrameHeader(output);
    ASSERT_TRUE(header.found);
    EXPECT_EQ(header.kbitPerSecond, 128);
    EXPECT_EQ(header.samplerate, 44100);
    EXPECT_FALSE(header.mono);
    const test::Decoded decoded = DecodeWithMpg123(output, inWork("decoded.wav"));
    EXPECT_NEAR(decoded.seconds, ToneSeconds, SecondsTolerance);
    EXPECT_EQ(decoded.samplerate, 44100);
}

INSTANTIATE_TEST_SUITE_P(Vantrel, CommandLineEncoding,
                         testing::Values(StoredEncoder{"L3ENC", "L3EncPath", L3Enc, std::nullopt},
                                         StoredEncoder{"TOMPG", "TOMPGPath", Tompg, "TOMPG"}),
                         test::RowName{});

class CommandLineBadInput : public EncodeFixture, public testing::Test {};

TEST_F(CommandLineBadInput, LeavesNoFileUnderTheOutputName) {
    home.store("L3EncPath", L3Enc);
    const std::string input = inWork("NOTES.WAV");
    std::ofstream(input) << "not a wave file\n";

    const test::Finished run = test::RunProgram({input}, home);

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0) << "the encoder was started: " << run.errors;
    ASSERT_TRUE(test::WaitUntilNoEncoderOn(input)) << "the encoder is still running";
    EXPECT_FALSE(fs::exists(inWork("NOTES.mp3")));
    EXPECT_EQ(temporaries("NOTES.mp3"), 0);
}

// Another copy holding the settings locked past the wait: command-line mode says so, and neither starts an encoder
// nor writes the settings.
class CommandLineLockedSettings : public EncodeFixture, public testing::Test {};

TEST_F(CommandLineLockedSettings, SaysSoStartsNothingAndWritesNothing) {
    home.store("L3EncPath", L3Enc);
    home.store("DefaultEncoder", "TOMPG");
    const std::string input = inWork("SONG.WAV");
    test::WriteTone(input, ToneSeconds, 44100, 2);

    test::Finished run;
    {
        test::HeldLock lock(DefaultStorePath());
        run = test::RunProgram({input}, home);
    }

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, Code(ExitStatus::SettingsLocked));
    EXPECT_EQ(run.errors,
              "vantrel: Cannot read the settings: they are locked by another Vantrel (" + DefaultStorePath() + ").\n");
    ASSERT_TRUE(test::WaitUntilNoEncoderOn(input)) << "the encoder is still running";
    EXPECT_FALSE(fs::exists(inWork("SONG.mp3")));
    EXPECT_EQ(home.stored("DefaultEncoder"), RegValue{std::string("TOMPG") + '\0'});
}

// Vantrel started as some launchers and service managers start programs, its standard streams closed, or with a
// stderr nobody reads any more: what it opens must not land on them, and its own lines must not end it. On a first
// run it takes the bundled encoder, says so on stderr and remembers it; the MP3 and the settings are kept.
struct StartedStreams {
    std::string name;
    test::Streams streams;
    bool firstRun; // no encoder stored yet
};

class CommandLineStreams : public EncodeFixture, public testing::TestWithParam<StartedStreams> {};

TEST_P(CommandLineStreams, KeepTheMp3AndTheSettings) {
    VANTREL_SKIP_WITHOUT("mpg123");
    const StartedStreams& row = GetParam();
    const std::string bundled = fs::canonical(test::ProgramPath()).parent_path() / "vantrel-l3enc";
    if (!row.firstRun) {
        home.store("L3EncPath", bundled);
    }
    const std::string input = inWork("SONG.WAV");
    test::Tone tone;
    tone.seconds = ToneSeconds;
    const double level = test::WriteTone(input, tone);
    test::EncoderStart start;
    start.streams = row.streams;
    start.environment = home.environment();

    const test::EncoderExit exit = RunEncoder(test::ProgramPath(), {input}, start);

    EXPECT_EQ(exit.status, 0) << exit.errors;
    ASSERT_TRUE(test::WaitUntilNoEncoderOn(input)) << "the encoder is still running";
    const test::Decoded decoded = DecodeWithMpg123(inWork("SONG.mp3"), inWork("decoded.wav"));
    EXPECT_NEAR(decoded.seconds, ToneSeconds, SecondsTolerance);
    EXPECT_NEAR(decoded.rmsDb, level, 1.0) << "dB below full scale";
    EXPECT_EQ(home.stored("L3EncPath"), RegValue{bundled + '\0'});
    EXPECT_EQ(home.stored("DefaultEncoder"), RegValue{std::string("L3ENC") + '\0'});
}

INSTANTIATE_TEST_SUITE_P(Started, CommandLineStreams,
                         testing::Values(StartedStreams{"OutputsClosed", test::Streams::OutputsClosed, false},
                                         StartedStreams{"EveryStreamClosedOnAFirstRun", test::Streams::AllClosed, true},
                                         StartedStreams{"ErrorsReaderGoneOnAFirstRun", test::Streams::ErrorsReaderGone,
                                                        true}),
                         test::RowName{});

// The encoders started directly, on inputs and options Vantrel's tables produce: what reaches the MP3 and what is
// said about every rate that had to change.
struct Conversion {
    std::string name;
    std::string program;
    std::vector<std::string> options;
    int inputSamplerate;
    int inputChannels;
    int samplerate; // in the frame headers and after decoding
    int kbitPerSecond;
    std::string note; // a line on stderr about a changed rate; empty: there must be none
};

class EncoderConversion : public EncodeFixture, public testing::TestWithParam<Conversion> {};

TEST_P(EncoderConversion, WritesTheFittedRatesAndSaysWhy) {
    VANTREL_SKIP_WITHOUT("mpg123");
    const Conversion& row = GetParam();
    const std::string input = inWork("in.wav");
    const std::string output = inWork("out.mp3");
    test::WriteTone(input, ToneSeconds, row.inputSamplerate, row.inputChannels);
    std::vector<std::string> arguments{input, output};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());

    const test::EncoderExit exit = RunEncoder(row.program, arguments);

    ASSERT_EQ(exit.status, 0) << exit.errors;
    const test::FrameHeader header = FirstFrameHeader(output);
    ASSERT_TRUE(header.found);
    EXPECT_EQ(header.samplerate, row.samplerate);
    EXPECT_EQ(header.kbitPerSecond, row.kbitPerSecond);
    EXPECT_EQ(header.mono, row.inputChannels == 1);
    const test::Decoded decoded = DecodeWithMpg123(output, inWork("decoded.wav"));
    EXPECT_NEAR(decoded.seconds, ToneSeconds, SecondsTolerance);
    EXPECT_EQ(decoded.samplerate, row.samplerate);
    if (row.note.empty()) {
        EXPECT_EQ(exit.errors.find("cannot"), std::string::npos) << exit.errors;
    } else {
        EXPECT_NE(exit.errors.find(row.note), std::string::npos) << exit.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, EncoderConversion,
    testing::Values(Conversion{"L3encFits22000To22050",
                               L3Enc,
                               {"-br", "128000", "-sr", "22000"},
                               44100,
                               2,
                               22050,
                               128,
                               "MPEG audio cannot carry 22000 Hz; encoding at 22050 Hz"},
                    Conversion{"L3encFits11500AndTheBitrateItCannotCarry",
                               L3Enc,
                               {"-br", "128000", "-sr", "11500"},
                               44100,
                               2,
                               11025,
                               64,
                               "128 kbit/s cannot be written at 11025 Hz; encoding at 64 kbit/s"},
                    Conversion{"L3encRaisesTooLowABitrateForMpeg1",
                               L3Enc,
                               {"-br", "8000", "-sr", "44100"},
                               44100,
                               2,
                               44100,
                               32,
                               "8 kbit/s cannot be written at 44100 Hz; encoding at 32 kbit/s"},
                    Conversion{"L3encResamplesUp", L3Enc, {"-br", "64000", "-sr", "44100"}, 22050, 1, 44100, 64, ""},
                    Conversion{"L3encTakesTheLowerOfTwoEquallyNearBitrates",
                               L3Enc,
                               {"-br", "72000", "-sr", "32000"},
                               44100,
                               2,
                               32000,
                               64,
                               "72 kbit/s cannot be written at 32000 Hz; encoding at 64 kbit/s"},
                    Conversion{"TompgCountsMonoAsOneChannel", Tompg, {"-B64"}, 22050, 1, 22050, 64, ""},
                    Conversion{"TompgKeepsTheInputRate", Tompg, {"-B80"}, 32000, 2, 32000, 160, ""},
                    Conversion{"TompgFitsAnInputRateMpegCannotCarry",
                               Tompg,
                               {"-B64"},
                               96000,
                               2,
                               48000,
                               128,
                               "MPEG audio cannot carry 96000 Hz; encoding at 48000 Hz"}),
    test::RowName{});

// What surrounds a run besides its input's content and its options.
enum class Setting {
    Plain,
    InputNamedDash,     // a WAV named "-" in the working folder, another one on stdin: the named one must be read
    Paths1024,          // input and output paths of exactly 1024 bytes in nested folders, another WAV at 1023 bytes
    Paths4000,          // both paths 4000 bytes long
    LongOutputName,     // an output name as long as a name can be (255 bytes)
    ReplacesOutput,     // an existing output of mode 0640: replaced, its mode kept
    ReplacesLinkedFile, // an output that is a link to a file of mode 0604 elsewhere: that file replaced, the link kept
    OutputsClosed,      // started with stdout and stderr closed
    ErrorsReaderGone,   // stderr a pipe whose reader has gone
};

// The encoders on the inputs a user's library holds, and in the surroundings they are started in: the MP3 must
// decode to the input's tone, at its level and length.
struct Encoding {
    std::string name;
    std::string program;
    std::vector<std::string> options;
    test::Tone tone;
    int samplerate; // after decoding
    Setting setting = Setting::Plain;
};

test::Tone ToneIn(int format, bool damaged = false) {
    test::Tone tone;
    tone.format = format;
    tone.damaged = damaged;
    return tone;
}

test::Tone ToneAt(int samplerate, int channels, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
    test::Tone tone;
    tone.samplerate = samplerate;
    tone.channels = channels;
    tone.format = format;
    return tone;
}

// A path of exactly `length` bytes below the folder, through as many nested folders as that takes; the folders
// are made.
std::string PathOfLength(const std::string& root, std::size_t length, const std::string& ending) {
    constexpr std::size_t LongestName = 250;
    std::string folder = root;
    while (length - folder.size() > LongestName) {
        folder += "/" + std::string(std::min<std::size_t>(200, length - folder.size() - LongestName / 2), 'd');
    }
    fs::create_directories(folder);
    return folder + "/" + std::string(length - folder.size() - 1 - ending.size(), 'n') + ending;
}

unsigned ModeOf(const std::string& path) {
    return static_cast<unsigned>(fs::status(path).permissions());
}

// Keeps the row names, not raw bytes, in failure messages.
void PrintTo(const Encoding& row, std::ostream* out) {
    *out << row.name;
}

class EncodedAudio : public EncodeFixture, public testing::TestWithParam<Encoding> {};

TEST_P(EncodedAudio, DecodesToTheInputsToneAtItsLevelAndLength) {
    VANTREL_SKIP_WITHOUT("mpg123");
    const Encoding& row = GetParam();
    std::string input = inWork("in.wav");
    std::string output = inWork("out.mp3");
    std::string named = input; // what the encoder is given as its input
    test::EncoderStart start;
    test::Tone other = row.tone;
    other.hertz = 2 * row.tone.hertz;
    switch (row.setting) {
    case Setting::InputNamedDash:
        input = inWork("-");
        named = "-";
        start.folder = home.work();
        start.input = inWork("stdin.wav");
        test::WriteTone(start.input, other);
        break;
    case Setting::Paths1024:
        input = PathOfLength(inWork("in"), 1024, ".wav");
        output = PathOfLength(inWork("out"), 1024, ".mp3");
        named = input;
        test::WriteTone(input.substr(0, 1023), other);
        break;
    case Setting::Paths4000:
        input = PathOfLength(inWork("in"), 4000, ".wav");
        output = PathOfLength(inWork("out"), 4000, ".mp3");
        named = input;
        break;
    case Setting::LongOutputName:
        output = inWork(std::string(255 - 4, 'o') + ".mp3");
        break;
    case Setting::ReplacesOutput:
        std::ofstream(output) << "an old encoding\n";
        fs::permissions(output, static_cast<fs::perms>(0640));
        break;
    case Setting::ReplacesLinkedFile:
        fs::create_directory(inWork("music"));
        std::ofstream(inWork("music/kept.mp3")) << "an old encoding\n";
        fs::permissions(inWork("music/kept.mp3"), static_cast<fs::perms>(0604));
        fs::create_symlink(inWork("music/kept.mp3"), output);
        break;
    case Setting::OutputsClosed:
        start.streams = test::Streams::OutputsClosed;
        break;
    case Setting::ErrorsReaderGone:
        start.streams = test::Streams::ErrorsReaderGone;
        break;
    case Setting::Plain:
        break;
    }
    const double level = test::WriteTone(input, row.tone);
    std::vector<std::string> arguments{named, output};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());

    const test::EncoderExit exit = RunEncoder(row.program, arguments, start);

    ASSERT_EQ(exit.status, 0) << exit.errors;
    const test::Decoded decoded = DecodeWithMpg123(output, inWork("decoded.wav"), row.tone.hertz);
    // Without the tag frame (the lowest bitrates) the encoder's delay and padding stay in: up to three frames.
    const double frameSeconds = (row.samplerate >= 32000 ? 1152.0 : 576.0) / row.samplerate;
    EXPECT_EQ(decoded.samplerate, row.samplerate);
    EXPECT_NEAR(decoded.seconds, row.tone.seconds, 3 * frameSeconds);
    EXPECT_NEAR(decoded.rmsDb, level, 1.0) << "dB below full scale";
    EXPECT_NEAR(decoded.mean, 0, 0.002) << "a DC offset";
    EXPECT_GT(decoded.toneShare, 0.8) << "not the input's tone";
    EXPECT_EQ(test::ReadAll(output).find("vantrel-"), std::string::npos) << "the encoder's own words are in the MP3";
    EXPECT_EQ(CountStartingWith(fs::path(output).parent_path().string(), "."), 0) << "a temporary file was left behind";
    if (row.setting == Setting::ReplacesOutput) {
        EXPECT_EQ(ModeOf(output), 0640U);
    }
    if (row.setting == Setting::ReplacesLinkedFile) {
        EXPECT_TRUE(fs::is_symlink(output));
        EXPECT_EQ(ModeOf(inWork("music/kept.mp3")), 0604U);
        EXPECT_EQ(CountStartingWith(inWork("music"), "."), 0) << "a temporary file was left behind";
    }
}

const std::vector<std::string> L3encAt128{"-br", "128000", "-sr", "44100"};
constexpr int WaveFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int WaveDouble = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;

INSTANTIATE_TEST_SUITE_P(
    Encoders, EncodedAudio,
    testing::Values(Encoding{"Float32", L3Enc, L3encAt128, ToneIn(WaveFloat), 44100},
                    Encoding{"Float64", L3Enc, L3encAt128, ToneIn(WaveDouble), 44100},
                    Encoding{"Float32WithNaNInfinityAndHugeValues", L3Enc, L3encAt128, ToneIn(WaveFloat, true), 44100},
                    Encoding{"Float64WithNaNInfinityAndHugeValues", Tompg, {"-B64"}, ToneIn(WaveDouble, true), 44100},
                    Encoding{"AiffFloat32", L3Enc, L3encAt128, ToneIn(SF_FORMAT_AIFF | SF_FORMAT_FLOAT), 44100},
                    Encoding{"TompgFloat64Mono", Tompg, {"-B64"}, ToneAt(22050, 1, WaveDouble), 22050},
                    Encoding{"InputNamedDash", L3Enc, L3encAt128, {}, 44100, Setting::InputNamedDash},
                    Encoding{"Paths1024BytesLong", L3Enc, L3encAt128, {}, 44100, Setting::Paths1024},
                    Encoding{"Paths4000BytesLong", Tompg, {"-B64"}, {}, 44100, Setting::Paths4000},
                    Encoding{"OutputName255BytesLong", L3Enc, L3encAt128, {}, 44100, Setting::LongOutputName},
                    Encoding{"ReplacesAnOutputAndKeepsItsMode", L3Enc, L3encAt128, {}, 44100, Setting::ReplacesOutput},
                    Encoding{"ReplacesTheFileAnOutputLinksTo", Tompg, {"-B64"}, {}, 44100, Setting::ReplacesLinkedFile},
                    Encoding{"StdoutAndStderrClosed", L3Enc, L3encAt128, {}, 44100, Setting::OutputsClosed},
                    Encoding{"StderrReaderGone", L3Enc, L3encAt128, {}, 44100, Setting::ErrorsReaderGone}),
    test::RowName{});

// Every MPEG samplerate, mono and stereo, at each encoder's lowest and highest bitrate: L3ENC as command-line mode
// starts it (at 44100 Hz, so LAME resamples), TOMPG at the input's own rate.
std::vector<Encoding> EveryRateRow() {
    std::vector<Encoding> rows;
    for (const int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
        for (const int channels : {1, 2}) {
            const std::string input = std::to_string(rate) + (channels == 1 ? "HzMono" : "HzStereo");
            const test::Tone tone = ToneAt(rate, channels);
            for (const std::string bits : {"8000", "160000"}) {
                rows.push_back({"L3encBr" + bits + "From" + input, L3Enc, {"-br", bits, "-sr", "44100"}, tone, 44100});
            }
            for (const std::string kbit : {"4", "80"}) {
                rows.push_back({"TompgB" + kbit + "From" + input, Tompg, {"-B" + kbit}, tone, rate});
            }
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryRate, EncodedAudio, testing::ValuesIn(EveryRateRow()), test::RowName{});

// Float input comes to the full scale of integer input: a float tone and its 16-bit twin decode alike.
TEST(FloatInput, DecodesToTheLevelOfItsSixteenBitTwin) {
    VANTREL_SKIP_WITHOUT("mpg123");
    test::CliHome home;
    std::vector<double> levels;
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, WaveFloat, WaveDouble}) {
        const std::string input = home.work() + "/in.wav";
        const std::string output = home.work() + "/out.mp3";
        test::WriteTone(input, ToneIn(format));
        ASSERT_EQ(RunEncoder(L3Enc, {input, output, "-br", "128000", "-sr", "44100"}).status, 0);
        levels.push_back(DecodeWithMpg123(output, home.work() + "/decoded.wav").rmsDb);
        fs::remove(input);
    }
    EXPECT_NEAR(levels[1], levels[0], 0.05) << "32-bit float, in dB";
    EXPECT_NEAR(levels[2], levels[0], 0.05) << "64-bit float, in dB";
}

// What is at the output's name before a refused run; it must be there after it, unchanged.
enum class AtOutput { Nothing, Fifo, Folder, LinkToFolder, LinkToDevNull, LinkToNothing, DeviceNode };

// Every way a run can fail: a non-zero status, one line saying why, and nothing written.
struct Refusal {
    std::string name;
    std::string program;
    std::vector<std::string> arguments; // "IN" and "OUT" stand for the prepared input and output
    int status;
    std::string says;
    AtOutput atOutput = AtOutput::Nothing;
    std::string outputName = "out.mp3"; // what "OUT" names, in the work folder
};

void PrintTo(const Refusal& row, std::ostream* out) {
    *out << row.name;
}

class EncoderRefusal : public EncodeFixture, public testing::TestWithParam<Refusal> {
protected:
    void SetUp() override {
        test::WriteTone(inWork("in.wav"), 0.5, 44100, 2);
        std::ofstream(inWork("text.wav")) << "not a wave file\n";
        fs::create_hard_link(inWork("in.wav"), inWork("link.wav"));
        fs::create_directory(inWork("folder.wav"));
        test::WriteWaveClaimingRate(inWork("0hz.wav"), 0);
        test::WriteWaveClaimingRate(inWork("3ghz.wav"), 3000000000U);
        test::WriteWaveClaimingRate(inWork("1hz.wav"), 1);
    }

    // "IN", "OUT" and "@name" become paths in the work folder; anything else is passed as it is.
    std::string resolved(const std::string& argument) const {
        if (argument == "IN") {
            return inWork("in.wav");
        }
        if (argument == "OUT") {
            return inWork(GetParam().outputName);
        }
        return argument.starts_with("@") ? inWork(argument.substr(1)) : argument;
    }

    // Puts the row's thing at the output's name; false when this system does not let the test make it.
    bool placeAtOutput(const std::string& output) const {
        switch (GetParam().atOutput) {
        case AtOutput::Nothing:
            return true;
        case AtOutput::Fifo:
            return ::mkfifo(output.c_str(), 0644) == 0;
        case AtOutput::Folder:
            return fs::create_directory(output);
        case AtOutput::LinkToFolder:
            fs::create_symlink(home.work(), output);
            return true;
        case AtOutput::LinkToDevNull:
            fs::create_symlink("/dev/null", output);
            return true;
        case AtOutput::LinkToNothing:
            fs::create_symlink(inWork("gone.mp3"), output);
            return true;
        case AtOutput::DeviceNode:
            // The null device's numbers, in our own folder: only root may make it, and a mistake replaces only it.
            return ::mknod(output.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        }
        return false;
    }
};

struct Entry {
    fs::file_type type = fs::file_type::not_found;
    std::string target; // of a link
    bool operator==(const Entry&) const = default;
};

Entry EntryAt(const std::string& path) {
    Entry entry{fs::symlink_status(path).type(), {}};
    if (entry.type == fs::file_type::symlink) {
        entry.target = fs::read_symlink(path).string();
    }
    return entry;
}

TEST_P(EncoderRefusal, FailsInOneLineAndWritesNothing) {
    const Refusal& row = GetParam();
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments) {
        arguments.push_back(resolved(argument));
    }
    if (!placeAtOutput(resolved("OUT"))) {
        GTEST_SKIP() << "cannot make the output's " << row.name << " here";
    }
    const Entry outputBefore = EntryAt(resolved("OUT"));
    const std::string inputBefore = test::ReadAll(inWork("in.wav"));

    const test::EncoderExit exit = RunEncoder(row.program, arguments);

    EXPECT_EQ(exit.status, row.status) << exit.errors;
    EXPECT_EQ(LineCount(exit.errors), 1) << exit.errors;
    EXPECT_NE(exit.errors.find(row.says), std::string::npos) << exit.errors;
    EXPECT_EQ(EntryAt(resolved("OUT")), outputBefore);
    EXPECT_EQ(test::ReadAll(inWork("in.wav")), inputBefore);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(CountStartingWith(home.work(), "."), 0) << "a temporary file was left behind";
}

std::vector<std::string> L3encOn(const std::string& input) {
    std::vector<std::string> arguments{input, "OUT"};
    arguments.insert(arguments.end(), L3encAt128.begin(), L3encAt128.end());
    return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, EncoderRefusal,
    testing::Values(
        Refusal{"L3encWithoutSamplerate", L3Enc, {"IN", "OUT", "-br", "128000"}, 2, "usage: vantrel-l3enc"},
        Refusal{"L3encWithOptionsSwapped", L3Enc, {"IN", "OUT", "-sr", "44100", "-br", "128000"}, 2, "usage:"},
        Refusal{"L3encWithAWordForABitrate",
                L3Enc,
                {"IN", "OUT", "-br", "128k", "-sr", "44100"},
                2,
                "-br takes a bitrate in bit/s, not \"128k\""},
        Refusal{"TompgWithATrailingArgument", Tompg, {"IN", "OUT", "-B64", ""}, 2, "usage: vantrel-tompg"},
        Refusal{"TompgWithoutANumber", Tompg, {"IN", "OUT", "-B"}, 2, "-B takes kbit/s per channel"},
        Refusal{"EmptyOutputName", Tompg, {"IN", "", "-B64"}, 2, "no output file named"},
        // What the window's Start gives the encoder with its Input field empty: the output proposed from it is empty
        // too.
        Refusal{"EmptyInputAndOutputNames", L3Enc, {"", "", "-br", "128000", "-sr", "44100"}, 2, "no input file named"},
        Refusal{"EmptyInputName", Tompg, {"", "OUT", "-B64"}, 2, "no input file named"},
        Refusal{"MissingInput", L3Enc, L3encOn("@absent.wav"), 1, "cannot read"},
        Refusal{"InputThatIsNotAudio", Tompg, {"@text.wav", "OUT", "-B64"}, 1, "cannot read"},
        Refusal{"InputIsAFolder", L3Enc, L3encOn("@folder.wav"), 1, "folder.wav: it is a folder"},
        Refusal{
            "InputSaysZeroHz", Tompg, {"@0hz.wav", "OUT", "-B64"}, 1, "0hz.wav: its header gives a samplerate of 0 Hz"},
        Refusal{"InputSaysThreeGigahertz", L3Enc, L3encOn("@3ghz.wav"), 1,
                "3ghz.wav: its header gives a samplerate of 3000000000 Hz"},
        Refusal{"InputSaysOneHertz", L3Enc, L3encOn("@1hz.wav"), 1,
                "samplerate of 1 Hz, and the encoder takes 1000 Hz"},
        Refusal{"OutputFolderMissing",
                Tompg,
                {"IN", "OUT", "-B64"},
                1,
                "cannot write",
                AtOutput::Nothing,
                "no/such/out.mp3"},
        Refusal{"OutputIsAFifo", L3Enc, L3encOn("IN"), 1, "out.mp3: it is a FIFO, not a regular file", AtOutput::Fifo},
        Refusal{"OutputIsAFolder", Tompg, {"IN", "OUT", "-B64"}, 1, "out.mp3: it is a folder", AtOutput::Folder},
        Refusal{"OutputIsALinkToAFolder", L3Enc, L3encOn("IN"), 1, "out.mp3: it is a link to a folder",
                AtOutput::LinkToFolder},
        Refusal{"OutputIsALinkToDevNull", L3Enc, L3encOn("IN"), 1,
                "out.mp3: it is a link to a device, not a regular file", AtOutput::LinkToDevNull},
        Refusal{"OutputIsALinkToNothing",
                Tompg,
                {"IN", "OUT", "-B64"},
                1,
                "out.mp3: it is a link to something that does not exist",
                AtOutput::LinkToNothing},
        Refusal{"OutputIsADeviceNode",
                Tompg,
                {"IN", "OUT", "-B64"},
                1,
                "out.mp3: it is a device, not a regular file",
                AtOutput::DeviceNode},
        Refusal{"OutputIsTheInput", L3Enc, {"IN", "IN", "-br", "128000", "-sr", "44100"}, 1, "is the input file"},
        Refusal{"OutputIsTheInputByAnotherName", Tompg, {"IN", "@link.wav", "-B64"}, 1, "is the input file"}),
    test::RowName{});

// A name as a download or a careless script leaves it: an escape sequence that would retitle the terminal and one
// that would colour it (through C1's CSI), a newline, and a byte that is no UTF-8. Every line an encoder writes shows
// it escaped, on one line.
const std::string Strange = "a\x1b]0;owned\x07\n\xc2\x9b"
                            "31m\xff";
const std::string StrangeShown = "a\\e]0;owned\\x07\\n\\xc2\\x9b31m\\xff";

struct StrangeRun {
    std::string name;
    std::string program;
    // "{IN}" a WAV of the strange name in the work folder, "{OUT}" an MP3 beside it, "{FOLDER}" a folder, "{GONE}"
    // nothing, "{S}" the name alone
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int status;
    std::vector<std::string> lines; // all of stderr but the progress, with the same stand-ins, shown
};

void PrintTo(const StrangeRun& row, std::ostream* out) {
    *out << row.name;
}

class StrangeNames : public EncodeFixture, public testing::TestWithParam<StrangeRun> {
protected:
    // The text with each stand-in replaced by the strange name as it is, or as a line shows it.
    std::string filled(std::string text, bool shown) const {
        const std::string name = shown ? StrangeShown : Strange;
        const std::vector<std::pair<std::string, std::string>> standIns{{"{IN}", inWork(name + ".wav")},
                                                                        {"{OUT}", inWork(name + ".mp3")},
                                                                        {"{FOLDER}", inWork(name)},
                                                                        {"{GONE}", inWork(name + ".gone")},
                                                                        {"{S}", name}};
        for (const auto& [standIn, value] : standIns) {
            for (std::size_t at = 0; (at = text.find(standIn, at)) != std::string::npos; at += value.size()) {
                text.replace(at, standIn.size(), value);
            }
        }
        return text;
    }
};

TEST_P(StrangeNames, AreEscapedInEveryLine) {
    const StrangeRun& row = GetParam();
    // Its header promises nothing, so that the line about the header names it too.
    std::string samples;
    for (int i = 0; i < 44100; ++i) {
        samples += test::LittleEndian(static_cast<std::uint16_t>(i % 200 * 100), 2);
    }
    std::ofstream(filled("{IN}", false), std::ios::binary)
        << test::RiffFile({test::PcmFormat(1, 44100, 16), {"data", samples, 0}});
    fs::create_directory(filled("{FOLDER}", false));
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments) {
        arguments.push_back(filled(argument, false));
    }
    test::EncoderStart start;
    for (const std::string& variable : row.environment) {
        start.environment.push_back(filled(variable, false));
    }

    const test::EncoderExit exit = RunEncoder(row.program, arguments, start);

    EXPECT_EQ(exit.status, row.status);
    std::vector<std::string> lines;
    std::istringstream errors(exit.errors);
    for (std::string line; std::getline(errors, line);) {
        const std::string ending = line.substr(line.find(": ") + 2);
        if (!ending.ends_with('%') || ending.find_first_not_of("0123456789") != ending.size() - 1) {
            lines.push_back(test::WithoutThreadCount(line));
        }
    }
    std::vector<std::string> expected;
    for (const std::string& line : row.lines) {
        expected.push_back(filled(line, true));
    }
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, StrangeNames,
    testing::Values(
        StrangeRun{"Encoded",
                   L3Enc,
                   {"{IN}", "{OUT}", "-br", "64000", "-sr", "44100"},
                   {},
                   0,
                   {"vantrel-l3enc: {IN} -> {OUT}, 64 kbit/s, 44100 Hz, mono",
                    "vantrel-l3enc: the header of {IN} says 0.0 s; 1.0 s are there and were encoded",
                    "vantrel-l3enc: wrote {OUT} (1.0 s)"}},
        StrangeRun{
            "InTheThreadsVariable",
            Tompg,
            {"{IN}", "{OUT}", "-B64"},
            {"VANTREL_ENCODER_THREADS={S}"},
            0,
            {"vantrel-tompg: VANTREL_ENCODER_THREADS=\"{S}\" is not a whole number from 1 to 64; using N threads",
             "vantrel-tompg: {IN} -> {OUT}, 64 kbit/s, 44100 Hz, mono",
             "vantrel-tompg: the header of {IN} says 0.0 s; 1.0 s are there and were encoded",
             "vantrel-tompg: wrote {OUT} (1.0 s)"}},
        StrangeRun{"InputMissing",
                   L3Enc,
                   {"{GONE}", "{OUT}", "-br", "64000", "-sr", "44100"},
                   {},
                   1,
                   {"vantrel-l3enc: cannot read {GONE}: No such file or directory"}},
        StrangeRun{"OutputIsAFolder",
                   Tompg,
                   {"{IN}", "{FOLDER}", "-B64"},
                   {},
                   1,
                   {"vantrel-tompg: cannot write {FOLDER}: it is a folder"}},
        StrangeRun{"OutputIsTheInput",
                   L3Enc,
                   {"{IN}", "{IN}", "-br", "64000", "-sr", "44100"},
                   {},
                   1,
                   {"vantrel-l3enc: the output {IN} is the input file; refusing to overwrite it"}},
        StrangeRun{"InTheBitrate",
                   L3Enc,
                   {"{IN}", "{OUT}", "-br", "{S}", "-sr", "44100"},
                   {},
                   2,
                   {"vantrel-l3enc: -br takes a bitrate in bit/s, not \"{S}\" (usage: vantrel-l3enc IN OUT -br BITS "
                    "-sr RATE)"}},
        StrangeRun{"InTheKbitPerChannel",
                   Tompg,
                   {"{IN}", "{OUT}", "-B{S}"},
                   {},
                   2,
                   {"vantrel-tompg: -B takes kbit/s per channel, not \"{S}\" (usage: vantrel-tompg IN OUT -BN)"}}),
    test::RowName{});

} // namespace
} // namespace vantrel
