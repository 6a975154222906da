// Inputs that are not what they seemed: a file that changes while the encoder reads it, a WAV header that promises
// more or less audio than follows it, and a thread count that is not one. No such input may give a wrong MP3 with
// status 0; each either encodes to the audio that is really there or leaves nothing behind.
#include "CliRun.h"
#include "EncodeSupport.h"

#include <encoders/CoreLoad.h>
#include <encoders/Encode.h>
#include <encoders/Failure.h>
#include <encoders/Progress.h>

#include <RowName.h>
#include <TempDir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

const std::string L3Enc = VANTREL_L3ENC;
constexpr int Rate = 44100;

// The input as users have it: long enough for four threads to cut it into four chunks.
constexpr double InputSeconds = 30;
constexpr double InputHertz = 440;

test::Tone ToneOf(double seconds, double hertz) {
    test::Tone tone;
    tone.seconds = seconds;
    tone.hertz = hertz;
    return tone;
}

// The input's and the output's folder in the work folder, and where a change may move it.
const std::string Music = "music";
const std::string Moved = "moved";

std::string InMusic(const test::TempDir& work, const std::string& name) {
    return work.path(Music + "/" + name);
}

// What happens to the input once the encoder has started reading it.
struct Change {
    std::string name;
    std::function<void(const test::TempDir& work)> act;
    bool changes = true;        // false: the input stays as it was, and the encode must succeed
    std::string folder = Music; // where the output then is
};

void ReplaceWith(const test::TempDir& work, double seconds) {
    test::WriteTone(InMusic(work, "other.wav"), ToneOf(seconds, 2 * InputHertz));
    fs::rename(InMusic(work, "other.wav"), InMusic(work, "in.wav"));
}

// Overwrites a stretch in the middle, then gives the file back the times it had, as `touch -r` would.
void WriteWithTheTimeSetBack(const test::TempDir& work) {
    const std::string input = InMusic(work, "in.wav");
    struct stat before {};
    ASSERT_EQ(::stat(input.c_str(), &before), 0);
    {
        std::fstream file(input, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(fs::file_size(input) / 2));
        file << std::string(1 << 16, '\x40');
    }
    const std::array<timespec, 2> times{before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, input.c_str(), times.data(), 0), 0);
}

// Overwrites a stretch in the middle through a shared mapping, as an editor that maps its file does: inotify hears
// nothing of it, and no call sets the time that it moves.
void WriteThroughAMapping(const test::TempDir& work) {
    const std::string input = InMusic(work, "in.wav");
    const int fd = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto size = static_cast<std::size_t>(fs::file_size(input));
    void* const mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    std::memset(static_cast<char*>(mapped) + size / 2, 0x40, 1 << 16);
    ASSERT_EQ(::msync(mapped, size, MS_SYNC), 0);
    ::munmap(mapped, size);
}

const std::vector<Change> Changes{
    {"RenamedOverByALongerFile", [](const test::TempDir& work) { ReplaceWith(work, 2 * InputSeconds); }},
    {"RenamedOverByAShorterFile", [](const test::TempDir& work) { ReplaceWith(work, InputSeconds / 3); }},
    {"Truncated",
     [](const test::TempDir& work) {
         fs::resize_file(InMusic(work, "in.wav"), fs::file_size(InMusic(work, "in.wav")) / 2);
     }},
    {"AppendedTo",
     [](const test::TempDir& work) {
         std::ofstream(InMusic(work, "in.wav"), std::ios::binary | std::ios::app) << std::string(1 << 20, '\x40');
     }},
    // What `cp other.wav in.wav` does when both are as long: same file, same size, other audio.
    {"RewrittenInPlaceAtTheSameSize",
     [](const test::TempDir& work) {
         test::WriteTone(work.path("other.wav"), ToneOf(InputSeconds, 2 * InputHertz));
         std::ofstream(InMusic(work, "in.wav"), std::ios::binary | std::ios::trunc)
             << test::ReadAll(work.path("other.wav"));
     }},
    {"WrittenWithItsTimeSetBack", WriteWithTheTimeSetBack},
    {"WrittenThroughAMapping", WriteThroughAMapping},
    {"OnlyReadByAnother", [](const test::TempDir& work) { test::ReadAll(InMusic(work, "in.wav")); }, false},
    {"Touched",
     [](const test::TempDir& work) {
         ASSERT_EQ(::utimensat(AT_FDCWD, InMusic(work, "in.wav").c_str(), nullptr, 0), 0);
     },
     false},
    {"ModeChanged",
     [](const test::TempDir& work) {
         fs::permissions(InMusic(work, "in.wav"), fs::perms::owner_read | fs::perms::owner_write);
     },
     false},
    {"NameDeleted", [](const test::TempDir& work) { fs::remove(InMusic(work, "in.wav")); }, false},
    // The output's folder too: the output goes with it.
    {"FolderRenamed", [](const test::TempDir& work) { fs::rename(work.path(Music), work.path(Moved)); }, false, Moved},
};

struct ChangeRow {
    std::string name;
    Change change;
    int threads;
};

std::vector<ChangeRow> ChangeRows() {
    std::vector<ChangeRow> rows;
    for (const Change& change : Changes) {
        for (const int threads : {1, 4}) {
            rows.push_back({change.name + "On" + std::to_string(threads) + "Threads", change, threads});
        }
    }
    return rows;
}

// What is written to std::cerr while it lives.
class ErrorsCaught {
public:
    ErrorsCaught()
        : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
    ErrorsCaught(const ErrorsCaught&) = delete;
    ErrorsCaught& operator=(const ErrorsCaught&) = delete;
    ~ErrorsCaught() { std::cerr.rdbuf(previous_); }

    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* previous_;
};

class ChangingInput : public testing::TestWithParam<ChangeRow> {
protected:
    test::TempDir work;
};

// The change comes at the first look at the progress, through the encoder's own library: the encoding has started,
// and how far the threads have got by then does not matter, as every change must be caught whenever it comes. What
// leaves the audio as it was (a touch, the name gone) must not stop the encode.
TEST_P(ChangingInput, GivesTheOriginalOrNothing) {
    VANTREL_SKIP_WITHOUT("mpg123");
    const ChangeRow& row = GetParam();
    fs::create_directory(work.path(Music));
    test::WriteTone(InMusic(work, "in.wav"), ToneOf(InputSeconds, InputHertz));
    encoders::EncodeSettings settings;
    settings.threads = row.threads;
    bool changed = false;
    settings.onProgress = [&](std::int64_t) {
        if (!changed) {
            changed = true;
            row.change.act(work);
        }
    };
    const encoders::EncodeJob job{InMusic(work, "in.wav"), InMusic(work, "out.mp3"), Rate, 128, false};

    std::string failure;
    ErrorsCaught errors;
    try {
        encoders::Encode("vantrel-l3enc", job, settings);
    } catch (const encoders::Failure& error) {
        failure = error.what();
    }

    ASSERT_TRUE(changed) << "the progress was never looked at";
    const fs::path folder = work.path(row.change.folder);
    EXPECT_EQ(test::CountStartingWith(folder, ".out.mp3"), 0) << "a temporary file was left behind";
    if (row.change.changes) {
        EXPECT_EQ(failure, job.input + " changed while it was being encoded; nothing was written");
        EXPECT_FALSE(fs::exists(job.output));
        return;
    }
    ASSERT_EQ(failure, "");
    // Where the output went, as the user asked for it or, with its folder moved, where the folder is now.
    const std::string output = row.change.folder == Music ? job.output : fs::canonical(folder).string() + "/out.mp3";
    EXPECT_NE(errors.text().find("vantrel-l3enc: wrote " + output + " (30.0 s)\n"), std::string::npos) << errors.text();
    const test::Decoded decoded = test::DecodeWithMpg123(output, work.path("out.wav"), InputHertz);
    EXPECT_EQ(std::lround(decoded.seconds * Rate), std::lround(InputSeconds * Rate));
    EXPECT_GT(decoded.toneShare, 0.9);
}

INSTANTIATE_TEST_SUITE_P(Encoders, ChangingInput, testing::ValuesIn(ChangeRows()), test::RowName{});

struct ProgramExit {
    int status = -1;
    std::vector<std::string> lines; // stderr without the progress lines
};

ProgramExit RunL3Enc(const test::TempDir& work, const std::string& threads) {
    const test::TempDir scratch;
    test::RunSetting inWork;
    inWork.folder = work.path();
    const test::Finished finished = test::ProgramRun({L3Enc, "in.wav", "out.mp3", "-br", "128000", "-sr", "44100"},
                                                     {"VANTREL_ENCODER_THREADS=" + threads}, scratch.path(), inWork)
                                        .wait(std::chrono::minutes(1));
    ProgramExit exit{finished.ended ? finished.status : -1, {}};
    std::istringstream errors(finished.errors);
    for (std::string line; std::getline(errors, line);) {
        if (!line.ends_with('%')) {
            exit.lines.push_back(line);
        }
    }
    return exit;
}

// A WAV header whose data size says something else than the file holds, and what the encoder then does.
struct Header {
    std::string name;
    double seconds;         // of audio really in the file
    std::uint32_t declared; // the data size the header gives
    int format;             // libsndfile's, of the audio
    std::string line;       // what the encoder says about it; empty: nothing
    bool encodes = true;    // false: refused, nothing written
};

constexpr std::uint32_t SixtySecondsOf16BitStereo = 60 * Rate * 4;
const int Pcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
const int Float = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

const std::vector<Header> Headers{
    {"DataSizeZeroWithAudioAfterIt", 12, 0, Pcm16,
     "vantrel-l3enc: the header of in.wav says 0.0 s; 12.0 s are there and were encoded"},
    {"FloatDataSizeZeroWithAudioAfterIt", 12, 0, Float,
     "vantrel-l3enc: the header of in.wav says 0.0 s; 12.0 s are there and were encoded"},
    {"SizeLargerThanTheFile", 12, SixtySecondsOf16BitStereo, Pcm16,
     "vantrel-l3enc: the header of in.wav says 60.0 s; 12.0 s are there and were encoded"},
    // What a writer that cannot go back to its header leaves: read to the end, as any player does, without a word.
    {"SizeAllOnes", 12, 0xFFFFFFFF, Pcm16, ""},
    {"DataSizeZeroAndNoAudio", 0, 0, Pcm16, "vantrel-l3enc: cannot encode in.wav: it holds no audio", false},
    {"SizePromisingAudioThatIsNotThere", 0, SixtySecondsOf16BitStereo, Pcm16,
     "vantrel-l3enc: cannot encode in.wav: its header says 60.0 s, but no audio follows it", false},
};

struct HeaderRow {
    std::string name;
    Header header;
    std::string threads;
};

std::vector<HeaderRow> HeaderRows() {
    std::vector<HeaderRow> rows;
    for (const Header& header : Headers) {
        for (const std::string threads : {"1", "4"}) {
            rows.push_back({header.name + "On" + threads + "Threads", header, threads});
        }
    }
    return rows;
}

// Writes the audio, then puts the declared size into the header's data chunk.
void WriteWithDataSize(const std::string& path, const Header& header) {
    test::Tone tone = ToneOf(std::max(header.seconds, 1.0), InputHertz);
    tone.format = header.format;
    test::WriteTone(path, tone);
    std::string bytes = test::ReadAll(path);
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    if (header.seconds == 0) {
        bytes.resize(data + 8);
    }
    for (int i = 0; i < 4; ++i) {
        bytes[data + 4 + static_cast<std::size_t>(i)] = static_cast<char>(header.declared >> (8 * i) & 0xFFU);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class LyingHeader : public testing::TestWithParam<HeaderRow> {
protected:
    test::TempDir work;
};

TEST_P(LyingHeader, EncodesWhatIsThereAndSaysSo) {
    VANTREL_SKIP_WITHOUT("mpg123");
    const HeaderRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(WriteWithDataSize(work.path("in.wav"), row.header));

    const ProgramExit exit = RunL3Enc(work, row.threads);

    if (!row.header.encodes) {
        EXPECT_EQ(exit.status, 1);
        EXPECT_EQ(exit.lines, std::vector<std::string>{row.header.line});
        EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1)
            << "only the input may be there";
        return;
    }
    std::vector<std::string> expected{"vantrel-l3enc: in.wav -> out.mp3, 128 kbit/s, 44100 Hz, stereo"};
    if (!row.header.line.empty()) {
        expected.push_back(row.header.line);
    }
    expected.push_back("vantrel-l3enc: wrote out.mp3 (12.0 s)");
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.lines, expected);
    const test::Decoded decoded = test::DecodeWithMpg123(work.path("out.mp3"), work.path("out.wav"), InputHertz);
    EXPECT_EQ(std::lround(decoded.seconds * Rate), std::lround(row.header.seconds * Rate));
    EXPECT_GT(decoded.toneShare, 0.9);
}

INSTANTIATE_TEST_SUITE_P(Encoders, LyingHeader, testing::ValuesIn(HeaderRows()), test::RowName{});

// A WAV whose header does not say where its audio ends, with more than audio after it: what a tagger adds to an
// unfinished recording. The audio ends in silence, so that any byte of those chunks heard as a sample is a click.
struct Tail {
    std::string name;
    std::uint32_t declared;             // the data size the header gives
    std::vector<test::RawChunk> chunks; // after the audio
    std::string after{};                // bytes after those chunks
    int bits = 16;                      // 8: unsigned mono
    std::int64_t heard = 0;             // frames of the chunks heard as audio, where nothing marks them as chunks
};

constexpr double TailToneSeconds = 12;
constexpr double TailSilenceSeconds = 0.25;

// The audio's bytes; `spelled` puts a chunk header in the middle of the tone, with a size that lands nowhere.
std::string TailAudio(int bits, bool spelled) {
    // An odd number of frames: 8-bit mono audio is followed by a pad byte.
    const auto frames = static_cast<int>((TailToneSeconds + TailSilenceSeconds) * Rate);
    std::string bytes;
    for (int i = 0; i < frames; ++i) {
        const double value =
            i < TailToneSeconds * Rate ? 0.5 * std::sin(2 * std::numbers::pi * InputHertz * i / Rate) : 0;
        if (bits == 8) {
            bytes += static_cast<char>(std::lround(128 + 127 * value));
        } else {
            const auto sample = static_cast<std::uint16_t>(std::lround(32767 * value));
            bytes += test::LittleEndian(sample, 2) + test::LittleEndian(sample, 2);
        }
    }
    if (spelled) {
        bytes.replace(bytes.size() / 2 / 4 * 4, 8, "LIST" + test::LittleEndian(100, 4));
    }
    return bytes;
}

std::string TailInfo() {
    return test::InfoList({{"INAM", "Take 2", {}}, {"ISFT", "Lavf59.27.100", {}}}).body;
}

const std::string Id3v1 = "TAG" + std::string(125, 'x');

const std::vector<Tail> Tails{
    {"ListAfterDataSizeZero", 0, {{"LIST", TailInfo(), {}}}},
    {"Id3ChunkAfterDataSizeZero", 0, {{"id3 ", "ID3\x03" + std::string(6 + 300, '\x01'), {}}}},
    {"JunkChunkOfOddSizeAfterDataSizeZero", 0, {{"JUNK", std::string(37, '\0'), {}}}},
    {"ListThenId3ChunkThenId3v1", 0, {{"LIST", TailInfo(), {}}, {"id3 ", std::string(64, 'i'), {}}}, Id3v1},
    {"ListAfterOddLengthEightBitAudio", 0, {{"LIST", TailInfo(), {}}}, "", 8},
    {"ListAfterASizeLargerThanTheFile", SixtySecondsOf16BitStereo, {{"LIST", TailInfo(), {}}}},
    {"ListAfterASizeOfAllOnes", 0xFFFFFFFF, {{"LIST", TailInfo(), {}}}},
    // Bytes that no chunk explains are audio, as to any player: one frame of them here.
    {"JunkThatIsNoChunk", 0, {}, "junk", 16, 1},
};

struct TailRow {
    std::string name;
    Tail tail;
    std::string threads;
    bool spelled = false;
};

std::vector<TailRow> TailRows() {
    std::vector<TailRow> rows;
    for (const Tail& tail : Tails) {
        for (const std::string threads : {"1", "4"}) {
            rows.push_back({tail.name + "On" + threads + "Threads", tail, threads});
        }
    }
    // Audio that spells a chunk header whose size lands nowhere is audio, however like a chunk it looks.
    rows.push_back({"AudioThatSpellsAChunkHeader", {"", 0, {{"LIST", TailInfo(), {}}}}, "4", true});
    return rows;
}

class ChunksAfterTheAudio : public testing::TestWithParam<TailRow> {
protected:
    test::TempDir work;
};

TEST_P(ChunksAfterTheAudio, AreNotHeard) {
    VANTREL_SKIP_WITHOUT("mpg123");
    const TailRow& row = GetParam();
    const int channels = row.tail.bits == 8 ? 1 : 2;
    const std::string audio = TailAudio(row.tail.bits, row.spelled);
    std::vector<test::RawChunk> chunks{test::PcmFormat(channels, Rate, row.tail.bits),
                                       {"data", audio, row.tail.declared}};
    chunks.insert(chunks.end(), row.tail.chunks.begin(), row.tail.chunks.end());
    std::ofstream(work.path("in.wav"), std::ios::binary) << test::RiffFile(chunks) << row.tail.after;

    const ProgramExit exit = RunL3Enc(work, row.threads);

    const std::int64_t frames =
        static_cast<std::int64_t>(audio.size()) / (channels * row.tail.bits / 8) + row.tail.heard;
    const std::string seconds = encoders::OneDecimal(static_cast<double>(frames) / Rate);
    std::vector<std::string> expected{"vantrel-l3enc: in.wav -> out.mp3, 128 kbit/s, 44100 Hz, " +
                                      std::string(channels == 1 ? "mono" : "stereo")};
    // The LIST found behind the audio is read for its title too.
    if (std::any_of(row.tail.chunks.begin(), row.tail.chunks.end(),
                    [](const test::RawChunk& chunk) { return chunk.id == "LIST"; })) {
        expected.push_back("vantrel-l3enc: tags carried: title");
    }
    if (row.tail.declared != 0xFFFFFFFF) {
        expected.push_back("vantrel-l3enc: the header of in.wav says " +
                           encoders::OneDecimal(row.tail.declared / (channels * row.tail.bits / 8.0) / Rate) + " s; " +
                           seconds + " s are there and were encoded");
    }
    expected.push_back("vantrel-l3enc: wrote out.mp3 (" + seconds + " s)");
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.lines, expected);
    ASSERT_GT(test::DecodeWithMpg123(work.path("out.mp3"), work.path("out.wav")).seconds, 0);
    const test::Samples decoded = test::ReadSamples(work.path("out.wav"));
    ASSERT_EQ(decoded.channels, channels);
    EXPECT_EQ(static_cast<std::int64_t>(decoded.interleaved.size()) / channels, frames);
    if (row.tail.heard == 0) {
        const auto lastTenth = decoded.interleaved.end() - static_cast<std::ptrdiff_t>(Rate / 10 * channels);
        double peak = 0;
        std::for_each(lastTenth, decoded.interleaved.end(),
                      [&](double sample) { peak = std::max(peak, std::abs(sample)); });
        EXPECT_LT(peak, 0.01) << "a click at the end";
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, ChunksAfterTheAudio, testing::ValuesIn(TailRows()), test::RowName{});

// VANTREL_ENCODER_THREADS as users mistype it: one warning with the value and the number used, and the encode goes
// on.
struct ThreadsValue {
    std::string name;
    std::string value;
    bool warns; // false: the value is taken, without a word
};

class ThreadsVariable : public testing::TestWithParam<ThreadsValue> {
protected:
    test::TempDir work;
};

TEST_P(ThreadsVariable, WarnsOnceWhenItIsNotACount) {
    const ThreadsValue& row = GetParam();
    test::WriteTone(work.path("in.wav"), ToneOf(2, InputHertz));

    const ProgramExit exit = RunL3Enc(work, row.value);

    EXPECT_EQ(exit.status, 0);
    std::vector<std::string> expected;
    if (row.warns) {
        // The free cores, however many that is while the tests run: ThreadChoice tells their number.
        expected.push_back("vantrel-l3enc: VANTREL_ENCODER_THREADS=\"" + row.value +
                           "\" is not a whole number from 1 to 64; using N threads");
    }
    expected.push_back("vantrel-l3enc: in.wav -> out.mp3, 128 kbit/s, 44100 Hz, stereo");
    expected.push_back("vantrel-l3enc: wrote out.mp3 (2.0 s)");
    std::vector<std::string> lines;
    std::transform(exit.lines.begin(), exit.lines.end(), std::back_inserter(lines), test::WithoutThreadCount);
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Encoders, ThreadsVariable,
                         testing::Values(ThreadsValue{"Zero", "0", true}, ThreadsValue{"Negative", "-1", true},
                                         ThreadsValue{"Letters", "abc", true}, ThreadsValue{"Empty", "", true},
                                         ThreadsValue{"CountWithALetter", "2x", true},
                                         ThreadsValue{"AboveTheMost", "65", true}, ThreadsValue{"One", "1", false},
                                         ThreadsValue{"TheMost", "64", false}),
                         test::RowName{});

// A machine as the encoder finds it when it starts.
class FixedLoad : public encoders::CoreLoad {
public:
    FixedLoad(int cores, int busy)
        : cores_(cores)
        , busy_(busy) {}
    int cores() const override { return cores_; }
    int busy() const override { return busy_; }

private:
    int cores_;
    int busy_;
};

struct ThreadChoiceRow {
    std::string name;
    std::optional<std::string> variable; // VANTREL_ENCODER_THREADS; none: unset
    int cores;
    int busy;
    int threads;
    bool warns = false;
};

class ThreadChoice : public testing::TestWithParam<ThreadChoiceRow> {};

// The encoder takes the cores that are free when it starts, and one when none is: on a busy machine cutting the input
// into chunks only adds the work of their joins. A thread count that is set still decides.
TEST_P(ThreadChoice, TakesTheFreeCoresUnlessTold) {
    const ThreadChoiceRow& row = GetParam();
    if (row.variable) {
        ::setenv("VANTREL_ENCODER_THREADS", row.variable->c_str(), 1);
    } else {
        ::unsetenv("VANTREL_ENCODER_THREADS");
    }
    testing::internal::CaptureStderr();
    const encoders::EncodeSettings settings =
        encoders::SettingsFromEnvironment("vantrel-l3enc", FixedLoad(row.cores, row.busy));
    const std::string said = testing::internal::GetCapturedStderr();
    ::unsetenv("VANTREL_ENCODER_THREADS");

    EXPECT_EQ(settings.threads, row.threads);
    EXPECT_EQ(!said.empty(), row.warns) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Machines, ThreadChoice,
    testing::Values(ThreadChoiceRow{"IdleTwoCores", std::nullopt, 2, 0, 2},
                    ThreadChoiceRow{"OtherCoreBusy", std::nullopt, 2, 1, 1},
                    ThreadChoiceRow{"EveryCoreBusy", std::nullopt, 2, 2, 1},
                    ThreadChoiceRow{"MoreWorkThanCores", std::nullopt, 2, 7, 1},
                    ThreadChoiceRow{"SixteenCoresFiveBusy", std::nullopt, 16, 5, 11},
                    ThreadChoiceRow{"MoreCoresThanTheMost", std::nullopt, 128, 0, encoders::MaxEncoderThreads},
                    ThreadChoiceRow{"OneCore", std::nullopt, 1, 0, 1},
                    ThreadChoiceRow{"SetOnABusyMachine", "2", 2, 2, 2},
                    ThreadChoiceRow{"SetToOneOnAnIdleMachine", "1", 8, 0, 1},
                    ThreadChoiceRow{"NotACountOnABusyMachine", "abc", 4, 3, 1, true},
                    ThreadChoiceRow{"AboveTheMost", "65", 2, 0, encoders::MaxEncoderThreads, true}),
    test::RowName{});

} // namespace
} // namespace vantrel
