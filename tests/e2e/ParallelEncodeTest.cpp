// The bundled encoders splitting an input into chunks that LAME instances encode side by side, and joining their
// frames into one stream: as a user meets it, decoded by mpg123 (and sox, where it reads MP3).
#include "CliRun.h"
#include "EncodeSupport.h"

#include <encoders/Encode.h>
#include <encoders/FrameJoin.h>
#include <encoders/Mp3Stream.h>
#include <encoders/ParallelEncode.h>
#include <encoders/PendingOutput.h>
#include <encoders/Progress.h>
#include <encoders/WaveReader.h>

#include <RowName.h>
#include <TempDir.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {
namespace {

const std::string L3Enc = VANTREL_L3ENC;
const std::string Tompg = VANTREL_TOMPG;
const std::vector<std::string> ToolsEnvironment{"PATH=/usr/bin:/bin"};
// With four threads asked for, inputs of 10 to 20 seconds are cut into chunks of the shortest length the encoders
// use, 5 seconds' worth of whole frames: 191 frames of 1152 samples at 44.1 kHz, 208 at 48 kHz, 191 of 576 at
// 22.05 kHz. A join falls within the encoders' reach of a chunk's start.
const std::string FourThreads = "VANTREL_ENCODER_THREADS=4";
constexpr std::int64_t JoinReachBack = encoders::DefaultJoinReach.back;
constexpr std::int64_t JoinReachAhead = encoders::DefaultJoinReach.ahead;
// mpg123 drops the encoder delay LAME declares (576) and its own decoder delay (529).
constexpr std::int64_t DecoderOffset = 576 + 529;

struct ToolRun {
    int status = -1;
    std::string errors;
};

ToolRun RunTool(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
    const test::TempDir scratch;
    const test::Finished finished =
        test::ProgramRun(command, environment, scratch.path()).wait(std::chrono::minutes(1));
    return {finished.ended ? finished.status : -1, finished.errors};
}

// The decoded samples, interleaved, as mpg123 writes them to a WAV file.
struct Decoding {
    ToolRun run;
    int channels = 0;
    std::vector<double> samples;

    std::int64_t frames() const { return channels == 0 ? 0 : static_cast<std::int64_t>(samples.size()) / channels; }
    double rmsDb() const {
        double power = 0;
        for (const double sample : samples) {
            power += sample * sample;
        }
        return 10 * std::log10(power / static_cast<double>(samples.size()));
    }
};

Decoding ReadWave(const std::string& wav, ToolRun run) {
    test::Samples read = test::ReadSamples(wav);
    return {std::move(run), read.channels, std::move(read.interleaved)};
}

Decoding DecodeWithMpg123(const std::string& mp3, const std::string& wav) {
    return ReadWave(wav, RunTool({"mpg123", "-w", wav, mp3}, ToolsEnvironment));
}

// mpg123 reports a damaged stream on stderr and decodes on.
bool ReportsDamage(const std::string& errors) {
    for (const char* word : {"rror", "arning", "llegal", "bad", "Cannot", "junk"}) {
        if (errors.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class ParallelEncodeFixture {
protected:
    std::string inWork(const std::string& name) const { return work.path(name); }

    // Runs the encoder on the input with VANTREL_ENCODER_THREADS set as given.
    ToolRun encode(const std::string& program, const std::string& output, const std::vector<std::string>& options,
                   const std::string& threads) const {
        std::vector<std::string> command{program, inWork("in.wav"), output};
        command.insert(command.end(), options.begin(), options.end());
        return RunTool(command, {threads});
    }

    // Encodes the input in chunks into chunked.mp3 and on one thread into single.mp3; fails when either run fails
    // or when the input was not cut after all, as a test of joins would then pass for nothing.
    void encodeChunkedAndSingle(const std::string& program, const std::vector<std::string>& options) const {
        const ToolRun chunked = encode(program, inWork("chunked.mp3"), options, FourThreads);
        const ToolRun single = encode(program, inWork("single.mp3"), options, "VANTREL_ENCODER_THREADS=1");
        ASSERT_EQ(chunked.status, 0) << chunked.errors;
        ASSERT_EQ(single.status, 0) << single.errors;
        ASSERT_NE(test::ReadAll(inWork("chunked.mp3")), test::ReadAll(inWork("single.mp3")))
            << "the input was not encoded in chunks";
    }

    test::TempDir work;
};

// Inputs whose lengths put the end of the stream on, just before and just after a chunk boundary and the frame grid,
// in the formats users have: 16-bit and float, mono and stereo, MPEG-1 and MPEG-2 frame lengths.
struct Length {
    std::string name;
    std::string program;
    std::vector<std::string> options;
    int samplerate;
    int channels;
    std::int64_t samples;
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
};

class ChunkedLength : public ParallelEncodeFixture, public testing::TestWithParam<Length> {};

TEST_P(ChunkedLength, DecodesToTheInputsLengthAndLevel) {
    VANTREL_SKIP_WITHOUT("mpg123");
    const Length& row = GetParam();
    test::Tone tone;
    tone.samplerate = row.samplerate;
    tone.channels = row.channels;
    tone.seconds = static_cast<double>(row.samples) / row.samplerate;
    tone.format = row.format;
    test::WriteTone(inWork("in.wav"), tone);

    ASSERT_NO_FATAL_FAILURE(encodeChunkedAndSingle(row.program, row.options));

    const Decoding decoded = DecodeWithMpg123(inWork("chunked.mp3"), inWork("chunked.wav"));
    const Decoding reference = DecodeWithMpg123(inWork("single.mp3"), inWork("single.wav"));
    EXPECT_EQ(decoded.run.status, 0);
    EXPECT_FALSE(ReportsDamage(decoded.run.errors)) << decoded.run.errors;
    EXPECT_EQ(decoded.frames(), row.samples);
    EXPECT_EQ(reference.frames(), row.samples) << "the single encoder's own length";
    EXPECT_NEAR(decoded.rmsDb(), reference.rmsDb(), 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, ChunkedLength,
    testing::Values(
        Length{"TwoChunksEndingOnTheFrameGrid", L3Enc, {"-br", "128000", "-sr", "44100"}, 44100, 2, 382 * 1152},
        Length{"TwoChunksOneSampleShortOfTheGrid", L3Enc, {"-br", "128000", "-sr", "44100"}, 44100, 2, 382 * 1152 - 1},
        Length{"TwoChunksOneSamplePastTheGrid", L3Enc, {"-br", "128000", "-sr", "44100"}, 44100, 2, 382 * 1152 + 1},
        Length{"ThreeChunksEndingHalfAFrameIn", L3Enc, {"-br", "128000", "-sr", "44100"}, 44100, 2, 573 * 1152 + 576},
        Length{"FloatMonoAt48k",
               L3Enc,
               {"-br", "64000", "-sr", "48000"},
               48000,
               1,
               2 * 208 * 1152 + 100,
               SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        Length{"TompgMpeg2Frames", Tompg, {"-B64"}, 22050, 1, 382 * 576 + 1},
        Length{"TompgStereoMpeg2FramesFloat",
               Tompg,
               {"-B48"},
               22050,
               2,
               3 * 191 * 576 - 1,
               SF_FORMAT_WAV | SF_FORMAT_FLOAT}),
    test::RowName{});

// A pure tone shows any fault at a join: main data lost or misplaced decodes to a wrong waveform, and frames off the
// frame grid to a jump in phase. Near the joins, neither the difference to the input nor the largest step between
// two samples may exceed what the tone's coding leaves anywhere else (bar the abrupt start and end of the tone).
class ChunkJoin : public ParallelEncodeFixture, public testing::Test {};

TEST_F(ChunkJoin, PureToneHasNoClickAtTheJoins) {
    VANTREL_SKIP_WITHOUT("mpg123");
    constexpr std::int64_t ChunkFrames = 191;
    constexpr int Chunks = 3;
    constexpr std::int64_t Edge = 2 * 1152;
    constexpr std::size_t Window = 44100 / 20;
    // Two steps of a 16-bit sample: another build of LAME or mpg123 may round differently.
    constexpr double StepTolerance = 2.0 / 32768;
    constexpr double LevelToleranceDb = 1;
    test::Tone tone;
    tone.seconds = static_cast<double>(Chunks * ChunkFrames * 1152 + 576) / tone.samplerate;
    test::WriteTone(inWork("in.wav"), tone);

    ASSERT_NO_FATAL_FAILURE(encodeChunkedAndSingle(L3Enc, {"-br", "128000", "-sr", "44100"}));
    const Decoding decoded = DecodeWithMpg123(inWork("chunked.mp3"), inWork("chunked.wav"));
    const Decoding input = ReadWave(inWork("in.wav"), {});
    ASSERT_EQ(decoded.frames(), input.frames()) << decoded.run.errors;

    // Frame n's samples start DecoderOffset samples before n * 1152 in the decoded output; a frame more on either
    // side of the reach, for the filter bank's overlap.
    const auto frames = static_cast<std::size_t>(decoded.frames());
    std::vector<bool> nearJoin(frames, false);
    for (int join = 1; join < Chunks; ++join) {
        const std::int64_t from = (join * ChunkFrames - JoinReachBack - 1) * 1152 - DecoderOffset;
        const std::int64_t to = (join * ChunkFrames + JoinReachAhead) * 1152 - DecoderOffset;
        std::fill(nearJoin.begin() + from, nearJoin.begin() + to, true);
    }
    const auto channels = static_cast<std::size_t>(decoded.channels);
    const auto sample = [&](const Decoding& audio, std::size_t frame) { return audio.samples[frame * channels]; };
    double stepNear = 0;
    double stepElsewhere = 0;
    double differenceNear = 0;
    double differenceElsewhere = 0;
    for (std::size_t start = Edge; start + Window < frames - Edge; start += Window) {
        double power = 0;
        for (std::size_t frame = start; frame < start + Window; ++frame) {
            const double step = std::fabs(sample(decoded, frame) - sample(decoded, frame - 1));
            double& largestStep = nearJoin[frame] ? stepNear : stepElsewhere;
            largestStep = std::max(largestStep, step);
            const double difference = sample(decoded, frame) - sample(input, frame);
            power += difference * difference;
        }
        double& loudest = nearJoin[start] || nearJoin[start + Window - 1] ? differenceNear : differenceElsewhere;
        loudest = std::max(loudest, power / Window);
    }
    EXPECT_LE(stepNear, stepElsewhere + StepTolerance);
    EXPECT_LE(10 * std::log10(differenceNear), 10 * std::log10(differenceElsewhere) + LevelToleranceDb);
}

// Music-like input: tones over a bed of noise, with a burst of noise four times a second, which drains and refills
// the bit reservoir as drums do; at both joins of three 5-second chunks the next chunk's main data has to move.
// 16-bit stereo at 44.1 kHz.
void WriteBursts(const std::string& path, std::int64_t frames) {
    constexpr int Rate = 44100;
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::minstd_rand random(7);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::vector<double> samples(static_cast<std::size_t>(frames) * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double seconds = static_cast<double>(i / 2) / Rate;
        const double sinceBurst = std::fmod(seconds, 0.25);
        const double burst = sinceBurst < 0.05 ? 0.4 * (1 - sinceBurst / 0.05) : 0;
        const double hertz = i % 2 == 0 ? 220 : 330;
        samples[i] = 0.2 * std::sin(2 * std::numbers::pi * hertz * seconds) + (0.15 + burst) * noise(random);
    }
    sf_writef_double(file, samples.data(), frames);
    sf_close(file);
}

// Where main data moves at a join, a fault shows as frames that decode to something else than the single encoder's:
// near each join the difference to the input must be as quiet as the single encode's in the same place.
TEST_F(ChunkJoin, BurstsDecodeNearTheJoinsAsTheSingleEncodeDoes) {
    VANTREL_SKIP_WITHOUT("mpg123");
    constexpr std::int64_t ChunkFrames = 191;
    constexpr int Chunks = 3;
    constexpr std::size_t Window = 44100 / 20;
    constexpr double LevelToleranceDb = 1;
    WriteBursts(inWork("in.wav"), Chunks * ChunkFrames * 1152 + 300);

    ASSERT_NO_FATAL_FAILURE(encodeChunkedAndSingle(L3Enc, {"-br", "128000", "-sr", "44100"}));
    const Decoding decoded = DecodeWithMpg123(inWork("chunked.mp3"), inWork("chunked.wav"));
    const Decoding reference = DecodeWithMpg123(inWork("single.mp3"), inWork("single.wav"));
    const Decoding input = ReadWave(inWork("in.wav"), {});
    ASSERT_EQ(decoded.frames(), input.frames()) << decoded.run.errors;
    ASSERT_EQ(reference.frames(), input.frames()) << reference.run.errors;
    EXPECT_FALSE(ReportsDamage(decoded.run.errors)) << decoded.run.errors;

    const auto differenceDb = [&](const Decoding& audio, std::size_t start) {
        double power = 0;
        for (std::size_t i = start * 2; i < (start + Window) * 2; ++i) {
            power += (audio.samples[i] - input.samples[i]) * (audio.samples[i] - input.samples[i]);
        }
        return 10 * std::log10(power / (2 * Window));
    };
    for (int join = 1; join < Chunks; ++join) {
        const auto from = static_cast<std::size_t>((join * ChunkFrames - JoinReachBack - 1) * 1152 - DecoderOffset);
        const auto to = static_cast<std::size_t>((join * ChunkFrames + JoinReachAhead) * 1152 - DecoderOffset);
        double loudest = -200;
        double loudestSingle = -200;
        for (std::size_t start = from; start < to; start += Window) {
            loudest = std::max(loudest, differenceDb(decoded, start));
            loudestSingle = std::max(loudestSingle, differenceDb(reference, start));
        }
        EXPECT_LE(loudest, loudestSingle + LevelToleranceDb) << "near join " << join;
    }
}

// One thread is the encoder as it was before chunks: the same bytes as the lame program at the same settings, on an
// input long enough to be cut into chunks otherwise.
TEST_F(ChunkJoin, OneThreadWritesWhatLameWrites) {
    VANTREL_SKIP_WITHOUT("lame");
    test::Tone tone;
    tone.seconds = 12;
    tone.hertz = 1000;
    test::WriteTone(inWork("in.wav"), tone);

    const ToolRun run =
        encode(L3Enc, inWork("one.mp3"), {"-br", "128000", "-sr", "44100"}, "VANTREL_ENCODER_THREADS=1");
    const ToolRun lame = RunTool(
        {"lame", "--quiet", "-b", "128", "--resample", "44.1", inWork("in.wav"), inWork("lame.mp3")}, ToolsEnvironment);

    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(lame.status, 0) << lame.errors;
    EXPECT_EQ(test::ReadAll(inWork("one.mp3")), test::ReadAll(inWork("lame.mp3")));
}

// sox reads MP3 through libmad, a decoder of its own that keeps every frame's samples (it skips the tag frame but
// not the delay and padding the tag declares): the joined stream must decode there as the single encode does, frame
// for frame and at its level, with nothing reported.
TEST_F(ChunkJoin, SoxDecodesTheJoinedStreamAsTheSingleEncode) {
    VANTREL_SKIP_WITHOUT("sox");
    test::Tone tone;
    tone.seconds = static_cast<double>(382 * 1152 + 300) / tone.samplerate;
    test::WriteTone(inWork("in.wav"), tone);
    const std::vector<std::string> options{"-br", "128000", "-sr", "44100"};
    const ToolRun joined = encode(L3Enc, inWork("joined.mp3"), options, FourThreads);
    const ToolRun single = encode(L3Enc, inWork("single.mp3"), options, "VANTREL_ENCODER_THREADS=1");
    ASSERT_EQ(joined.status, 0) << joined.errors;
    ASSERT_EQ(single.status, 0) << single.errors;

    const Decoding fromJoined =
        ReadWave(inWork("joined.wav"), RunTool({"sox", inWork("joined.mp3"), inWork("joined.wav")}, ToolsEnvironment));
    const Decoding fromSingle =
        ReadWave(inWork("single.wav"), RunTool({"sox", inWork("single.mp3"), inWork("single.wav")}, ToolsEnvironment));
    ASSERT_EQ(fromJoined.run.status, 0) << fromJoined.run.errors;
    EXPECT_EQ(fromJoined.run.errors, "");
    EXPECT_EQ(fromJoined.frames(), fromSingle.frames());
    EXPECT_NEAR(fromJoined.rmsDb(), fromSingle.rmsDb(), 0.1);
}

// A join forced to fail at every chunk's start (a reach of none): the chunk before runs on and joins further along.
// Nothing is encoded again from the start, no frame more than twice, and the file decodes as the one-core encode
// does.
TEST_F(ChunkJoin, FailedJoinsRunOnWithoutEncodingAnyFrameAThirdTime) {
    VANTREL_SKIP_WITHOUT("mpg123");
    constexpr int Chunks = 4;
    constexpr std::int64_t ChunkFrames = 191;
    WriteBursts(inWork("in.wav"), Chunks * ChunkFrames * 1152 + 300);
    encoders::EncodeSettings settings;
    settings.threads = Chunks;
    settings.reach = {0, 0};
    std::mutex counting;
    std::vector<int> encodings(Chunks * ChunkFrames + 1);
    settings.onEncoded = [&](std::int64_t from, std::int64_t to) {
        const std::lock_guard lock(counting);
        for (std::int64_t frame = from / 1152; frame * 1152 < to; ++frame) {
            ++encodings[static_cast<std::size_t>(frame)];
        }
    };

    encoders::JoinCounts counts;
    {
        const encoders::WaveReader input(inWork("in.wav"));
        const encoders::StreamFormat format{44100, 44100, 2, 128};
        const auto plan = encoders::PlanChunks(input, format, settings);
        ASSERT_TRUE(plan);
        ASSERT_EQ(plan->chunks, Chunks);
        encoders::PendingOutput output(inWork("chunked.mp3"));
        encoders::Progress progress("test", input.frames());
        counts = encoders::EncodeInChunks(input, format, *plan, settings, output, progress);
        output.commit();
    }
    settings = {};
    encoders::Encode("test", {inWork("in.wav"), inWork("single.mp3"), 44100, 128, false}, settings);

    EXPECT_EQ(counts.ranOn, Chunks - 1);
    EXPECT_EQ(counts.joined + counts.dropped, Chunks - 1);
    EXPECT_LE(*std::max_element(encodings.begin(), encodings.end()), 2);
    const Decoding decoded = DecodeWithMpg123(inWork("chunked.mp3"), inWork("chunked.wav"));
    const Decoding reference = DecodeWithMpg123(inWork("single.mp3"), inWork("single.wav"));
    EXPECT_FALSE(ReportsDamage(decoded.run.errors)) << decoded.run.errors;
    EXPECT_EQ(decoded.frames(), Chunks * ChunkFrames * 1152 + 300);
    EXPECT_EQ(decoded.frames(), reference.frames());
    EXPECT_NEAR(decoded.rmsDb(), reference.rmsDb(), 0.1);
}

// What the Xing "Info" and LAME tag frame says, read as a player reads it.
struct TagFields {
    bool found = false;
    std::uint32_t frames = 0;
    std::uint32_t bytes = 0;
    int delay = 0;
    int padding = 0;
    std::uint32_t musicLength = 0;
    std::uint16_t musicCrc = 0;
    std::uint16_t tagCrc = 0;
    std::uint16_t tagCrcComputed = 0;   // over the tag frame's bytes before its CRC
    std::uint16_t musicCrcComputed = 0; // over the file's bytes after the tag frame
    std::size_t fileSize = 0;
};

// The CRC-16 the LAME tag keeps, bit by bit as its description gives it.
std::uint16_t LameCrc(std::string_view bytes) {
    unsigned crc = 0;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? (crc >> 1U) ^ 0xA001U : crc >> 1U;
        }
    }
    return static_cast<std::uint16_t>(crc);
}

TagFields ReadTag(const std::string& path) {
    const std::string file = test::ReadAll(path);
    // MPEG-1 stereo without CRC, as the encoders write at 44.1 kHz: header and 32 bytes of side info.
    constexpr std::size_t Info = 4 + 32;
    TagFields tag;
    tag.fileSize = file.size();
    if (file.size() < Info + 156 || file.compare(Info, 4, "Info") != 0 || file.compare(Info + 120, 4, "LAME") != 0) {
        return tag;
    }
    const auto number = [&](std::size_t at, int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            value = value << 8U | static_cast<unsigned char>(file[at + static_cast<std::size_t>(i)]);
        }
        return value;
    };
    // A 128 kbit/s frame at 44.1 kHz, with or without the padding byte its header asks for.
    const std::size_t tagFrameSize = 417 + ((static_cast<unsigned char>(file[2]) >> 1U) & 1U);
    tag.found = true;
    tag.frames = number(Info + 8, 4);
    tag.bytes = number(Info + 12, 4);
    const std::uint32_t delays = number(Info + 141, 3);
    tag.delay = static_cast<int>(delays >> 12U);
    tag.padding = static_cast<int>(delays & 0xFFFU);
    tag.musicLength = number(Info + 148, 4);
    tag.musicCrc = static_cast<std::uint16_t>(number(Info + 152, 2));
    tag.tagCrc = static_cast<std::uint16_t>(number(Info + 154, 2));
    tag.tagCrcComputed = LameCrc(std::string_view(file).substr(0, Info + 154));
    tag.musicCrcComputed = LameCrc(std::string_view(file).substr(tagFrameSize));
    return tag;
}

// The tag the writer completes for the joined stream says what one-core LAME's says of the same input, and what the
// file itself holds.
TEST_F(ChunkJoin, TagOfTheJoinedStreamSaysWhatOneCoreLameSays) {
    WriteBursts(inWork("in.wav"), 3 * 191 * 1152 + 700);
    ASSERT_NO_FATAL_FAILURE(encodeChunkedAndSingle(L3Enc, {"-br", "128000", "-sr", "44100"}));

    const TagFields chunked = ReadTag(inWork("chunked.mp3"));
    const TagFields single = ReadTag(inWork("single.mp3"));
    ASSERT_TRUE(single.found);
    ASSERT_TRUE(chunked.found);
    ASSERT_EQ(single.tagCrc, single.tagCrcComputed) << "the test's CRC is not LAME's";
    ASSERT_EQ(single.musicCrc, single.musicCrcComputed) << "the test's CRC is not LAME's";
    EXPECT_EQ(chunked.frames, single.frames);
    EXPECT_EQ(chunked.delay, single.delay);
    EXPECT_EQ(chunked.padding, single.padding);
    EXPECT_EQ(chunked.bytes, chunked.fileSize);
    EXPECT_EQ(chunked.musicLength, chunked.fileSize);
    EXPECT_EQ(single.bytes, single.fileSize);
    EXPECT_EQ(chunked.musicCrc, chunked.musicCrcComputed);
    EXPECT_EQ(chunked.tagCrc, chunked.tagCrcComputed);
}

} // namespace
} // namespace vantrel
