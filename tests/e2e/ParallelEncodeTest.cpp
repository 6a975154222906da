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
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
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

// The frames where the chunks joined, from the line the encoder ends with when asked to report its joins.
std::vector<std::int64_t> JoinFrames(const std::string& errors) {
    constexpr std::string_view Joined = "joined at frames";
    const std::size_t at = errors.find(Joined);
    std::vector<std::int64_t> frames;
    if (at == std::string::npos) {
        return frames;
    }
    std::istringstream list(errors.substr(at + Joined.size(), errors.find('\n', at) - at - Joined.size()));
    for (std::int64_t frame = 0; list >> frame;) {
        frames.push_back(frame);
    }
    return frames;
}

// The MPEG-1 Layer III frames of a file after its tag frame, counted from their headers as a player walks them.
std::int64_t FramesAfterTheTag(const std::string& path) {
    const std::string file = test::ReadAll(path);
    constexpr std::array<int, 15> Kbit{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    constexpr std::array<int, 3> Hertz{44100, 48000, 32000};
    std::int64_t frames = 0;
    for (std::size_t at = 0; at + 4 <= file.size(); ++frames) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(file[at + i]); };
        if (byte(0) != 0xFF || (byte(1) & 0xE0U) != 0xE0U || (byte(1) & 0x18U) != 0x18U) {
            return -1;
        }
        at += static_cast<std::size_t>(144000 * Kbit.at(byte(2) >> 4U) / Hertz.at((byte(2) >> 2U) & 3U) +
                                       ((byte(2) >> 1U) & 1U));
    }
    return frames - 1;
}

class ParallelEncodeFixture {
protected:
    std::string inWork(const std::string& name) const { return work.path(name); }

    // Runs the encoder on the input with VANTREL_ENCODER_THREADS set as given, and the joins reported.
    ToolRun encode(const std::string& program, const std::string& output, const std::vector<std::string>& options,
                   const std::string& threads) const {
        std::vector<std::string> command{program, inWork("in.wav"), output};
        command.insert(command.end(), options.begin(), options.end());
        return RunTool(command, {threads, "VANTREL_ENCODER_JOIN_REPORT=1"});
    }

    // Encodes the input in chunks into chunked.mp3 and on one thread into single.mp3, and keeps the frames where the
    // chunks joined; fails when either run fails or when the input was not cut after all, as a test of joins would
    // then pass for nothing.
    void encodeChunkedAndSingle(const std::string& program, const std::vector<std::string>& options) {
        const ToolRun chunked = encode(program, inWork("chunked.mp3"), options, FourThreads);
        const ToolRun single = encode(program, inWork("single.mp3"), options, "VANTREL_ENCODER_THREADS=1");
        ASSERT_EQ(chunked.status, 0) << chunked.errors;
        ASSERT_EQ(single.status, 0) << single.errors;
        joins = JoinFrames(chunked.errors);
        ASSERT_FALSE(joins.empty()) << "the input was not encoded in chunks: " << chunked.errors;
    }

    test::TempDir work;
    std::vector<std::int64_t> joins; // of the last chunked encode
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

// The decoded samples a join can touch: frame n's samples start DecoderOffset samples before n * 1152 in the decoded
// output, and the frames on both sides of the join, with one more on each side for the filter bank's overlap.
std::pair<std::size_t, std::size_t> AroundJoin(std::int64_t join) {
    return {static_cast<std::size_t>((join - 2) * 1152 - DecoderOffset),
            static_cast<std::size_t>((join + 2) * 1152 - DecoderOffset)};
}

TEST_F(ChunkJoin, PureToneHasNoClickAtTheJoins) {
    VANTREL_SKIP_WITHOUT("mpg123");
    constexpr std::int64_t Edge = 2 * 1152;
    constexpr std::size_t Window = 44100 / 20;
    // Two steps of a 16-bit sample: another build of LAME or mpg123 may round differently.
    constexpr double StepTolerance = 2.0 / 32768;
    constexpr double LevelToleranceDb = 1;
    test::Tone tone;
    tone.seconds = static_cast<double>(573 * 1152 + 576) / tone.samplerate;
    test::WriteTone(inWork("in.wav"), tone);

    ASSERT_NO_FATAL_FAILURE(encodeChunkedAndSingle(L3Enc, {"-br", "128000", "-sr", "44100"}));
    const Decoding decoded = DecodeWithMpg123(inWork("chunked.mp3"), inWork("chunked.wav"));
    const Decoding input = ReadWave(inWork("in.wav"), {});
    ASSERT_EQ(decoded.frames(), input.frames()) << decoded.run.errors;

    const auto frames = static_cast<std::size_t>(decoded.frames());
    std::vector<bool> nearJoin(frames, false);
    for (const std::int64_t join : joins) {
        const auto [from, to] = AroundJoin(join);
        std::fill(nearJoin.begin() + static_cast<std::ptrdiff_t>(from),
                  nearJoin.begin() + static_cast<std::ptrdiff_t>(to), true);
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
// the bit reservoir as drums do, so that at joins the next chunk's main data often has to move. 16-bit stereo at
// 44.1 kHz.
// Interleaved stereo samples as a 16-bit WAV at 44.1 kHz.
void WriteStereo(const std::string& path, const std::vector<double>& samples) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_double(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
    sf_close(file);
}

void WriteBursts(const std::string& path, std::int64_t frames) {
    constexpr int Rate = 44100;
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
    WriteStereo(path, samples);
}

// Dense material, where the bit reservoir stays low and two encoders that started apart hand over late: pink noise
// under a sine sweep with a deep tremolo, as bench/encode mixes it with sox. 16-bit stereo at 44.1 kHz.
void WriteDenseMix(const std::string& path, std::int64_t frames) {
    constexpr int Rate = 44100;
    std::minstd_rand random(11);
    std::uniform_real_distribution<double> white(-1, 1);
    std::vector<double> samples(static_cast<std::size_t>(frames) * 2);
    // Pink noise from white through a few first-order filters, each channel its own.
    std::array<std::array<double, 3>, 2> pink{};
    const double seconds = static_cast<double>(frames) / Rate;
    double phase = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t channel = i % 2;
        const double noise = white(random);
        auto& state = pink[channel];
        state[0] = 0.99765 * state[0] + noise * 0.0990460;
        state[1] = 0.96300 * state[1] + noise * 0.2965164;
        state[2] = 0.57000 * state[2] + noise * 1.0526913;
        const double bed = (state[0] + state[1] + state[2] + noise * 0.1848) / 4;
        const double t = static_cast<double>(i / 2) / Rate;
        if (channel == 0) {
            phase += 2 * std::numbers::pi * (220 + 660 * t / seconds) / Rate;
        }
        const double tremolo = 1 - 0.9 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * 3 * t));
        samples[i] = 0.2 * bed + 0.3 * tremolo * std::sin(phase);
    }
    WriteStereo(path, samples);
}

struct JoinInput {
    std::string name;
    void (*write)(const std::string& path, std::int64_t frames);
    std::string kbit;
};

class JoinsAsCut : public ParallelEncodeFixture, public testing::TestWithParam<JoinInput> {};

// Where main data moves at a join, a fault shows as frames that decode to something else than the single encoder's:
// at each join, where the encoders cut the input by default, the difference to the input must be as quiet as the
// single encode's in the same place. The file is as long as the input, and its tag counts the frames it holds.
TEST_P(JoinsAsCut, DecodeAtEachJoinAsTheSingleEncodeDoes) {
    VANTREL_SKIP_WITHOUT("mpg123");
    constexpr std::size_t Window = 1152;
    constexpr double LevelToleranceDb = 1;
    constexpr std::int64_t InputFrames = 24 * 44100;
    ASSERT_NO_FATAL_FAILURE(GetParam().write(inWork("in.wav"), InputFrames));

    ASSERT_NO_FATAL_FAILURE(encodeChunkedAndSingle(L3Enc, {"-br", GetParam().kbit + "000", "-sr", "44100"}));
    const Decoding decoded = DecodeWithMpg123(inWork("chunked.mp3"), inWork("chunked.wav"));
    const Decoding reference = DecodeWithMpg123(inWork("single.mp3"), inWork("single.wav"));
    const Decoding input = ReadWave(inWork("in.wav"), {});
    ASSERT_EQ(decoded.frames(), InputFrames) << decoded.run.errors;
    ASSERT_EQ(reference.frames(), InputFrames) << reference.run.errors;
    EXPECT_FALSE(ReportsDamage(decoded.run.errors)) << decoded.run.errors;
    EXPECT_EQ(FramesAfterTheTag(inWork("chunked.mp3")), FramesAfterTheTag(inWork("single.mp3")));

    const auto differenceDb = [&](const Decoding& audio, std::size_t start) {
        double power = 0;
        for (std::size_t i = start * 2; i < (start + Window) * 2; ++i) {
            power += (audio.samples[i] - input.samples[i]) * (audio.samples[i] - input.samples[i]);
        }
        return 10 * std::log10(power / (2 * Window) + 1e-20);
    };
    ASSERT_GE(joins.size(), 2U);
    for (const std::int64_t join : joins) {
        const auto [from, to] = AroundJoin(join);
        double loudest = -200;
        double loudestSingle = -200;
        for (std::size_t start = from; start + Window <= to; start += Window / 4) {
            loudest = std::max(loudest, differenceDb(decoded, start));
            loudestSingle = std::max(loudestSingle, differenceDb(reference, start));
        }
        EXPECT_LE(loudest, loudestSingle + LevelToleranceDb) << "at the join at frame " << join;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, JoinsAsCut,
                         testing::Values(JoinInput{"MusicLike", WriteBursts, "128"},
                                         JoinInput{"MusicLikeAt64k", WriteBursts, "64"},
                                         JoinInput{"DenseMix", WriteDenseMix, "128"},
                                         JoinInput{"DenseMixAt64k", WriteDenseMix, "64"}),
                         test::RowName{});

// One thread is the encoder as it was before chunks: the same bytes as the lame program at algorithm quality 4 and
// the same settings, on an input long enough to be cut into chunks otherwise.
struct LameTwin {
    std::string name;
    std::string program;
    std::vector<std::string> options;
    int channels;
    std::string lameKbit;
};

class OneThread : public ParallelEncodeFixture, public testing::TestWithParam<LameTwin> {};

TEST_P(OneThread, WritesWhatLameWritesAtQuality4) {
    VANTREL_SKIP_WITHOUT("lame");
    const LameTwin& row = GetParam();
    test::Tone tone;
    tone.seconds = 12;
    tone.hertz = 1000;
    tone.channels = row.channels;
    test::WriteTone(inWork("in.wav"), tone);

    const ToolRun run = encode(row.program, inWork("one.mp3"), row.options, "VANTREL_ENCODER_THREADS=1");
    const ToolRun lame = RunTool(
        {"lame", "--quiet", "-q", "4", "-b", row.lameKbit, "--resample", "44.1", inWork("in.wav"), inWork("lame.mp3")},
        ToolsEnvironment);

    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(lame.status, 0) << lame.errors;
    EXPECT_EQ(test::ReadAll(inWork("one.mp3")), test::ReadAll(inWork("lame.mp3")));
}

INSTANTIATE_TEST_SUITE_P(Encoders, OneThread,
                         testing::Values(LameTwin{"L3EncStereo128", L3Enc, {"-br", "128000", "-sr", "44100"}, 2, "128"},
                                         LameTwin{"L3EncStereo64", L3Enc, {"-br", "64000", "-sr", "44100"}, 2, "64"},
                                         LameTwin{"L3EncMono64", L3Enc, {"-br", "64000", "-sr", "44100"}, 1, "64"},
                                         LameTwin{"TompgStereo160", Tompg, {"-B80"}, 2, "160"},
                                         LameTwin{"TompgMono48", Tompg, {"-B48"}, 1, "48"}),
                         test::RowName{});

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
    settings.leadSeconds = 0;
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
        ASSERT_EQ(plan->chunks(), Chunks);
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

// Chunks shorter than a join's reach, with no lead-in and no reach ahead, so that most joins come after the chunk
// before ran on, often past the start of the chunk after, several in a row: no frame is written twice or left out,
// the tag counts the frames the file holds, and the file decodes to the input's exact length and level.
struct RunOnRow {
    std::string name;
    void (*write)(const std::string& path, std::int64_t frames);
};

class RunOns : public ParallelEncodeFixture, public testing::TestWithParam<RunOnRow> {};

TEST_P(RunOns, WriteEachFrameOnceAndCountThemInTheTag) {
    VANTREL_SKIP_WITHOUT("mpg123");
    const RunOnRow& row = GetParam();
    constexpr std::int64_t InputFrames = 16 * 44100 + 300;
    ASSERT_NO_FATAL_FAILURE(row.write(inWork("in.wav"), InputFrames));
    encoders::EncodeSettings settings;
    settings.threads = 4;
    settings.reach = {4, 0};
    settings.leadSeconds = 0;
    settings.chunkSeconds = 0.1;

    encoders::JoinCounts counts;
    int chunks = 0;
    {
        const encoders::WaveReader input(inWork("in.wav"));
        const encoders::StreamFormat format{44100, 44100, 2, 128};
        const auto plan = encoders::PlanChunks(input, format, settings);
        ASSERT_TRUE(plan);
        chunks = plan->chunks();
        encoders::PendingOutput output(inWork("chunked.mp3"));
        encoders::Progress progress("test", input.frames());
        counts = encoders::EncodeInChunks(input, format, *plan, settings, output, progress);
        output.commit();
    }
    encoders::Encode("test", {inWork("in.wav"), inWork("single.mp3"), 44100, 128, false}, {});

    EXPECT_GE(counts.ranOn, chunks / 4) << "too few chunks ran on to show anything";
    const TagFields tag = ReadTag(inWork("chunked.mp3"));
    ASSERT_TRUE(tag.found);
    EXPECT_EQ(FramesAfterTheTag(inWork("chunked.mp3")), tag.frames);
    EXPECT_EQ(FramesAfterTheTag(inWork("chunked.mp3")), FramesAfterTheTag(inWork("single.mp3")));
    const Decoding decoded = DecodeWithMpg123(inWork("chunked.mp3"), inWork("chunked.wav"));
    const Decoding reference = DecodeWithMpg123(inWork("single.mp3"), inWork("single.wav"));
    EXPECT_FALSE(ReportsDamage(decoded.run.errors)) << decoded.run.errors;
    EXPECT_EQ(decoded.frames(), InputFrames);
    EXPECT_NEAR(decoded.rmsDb(), reference.rmsDb(), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Inputs, RunOns,
                         testing::Values(RunOnRow{"MusicLike", WriteBursts}, RunOnRow{"DenseMix", WriteDenseMix}),
                         test::RowName{});

// The frames a LAME instance writes for the input from a frame on, as a chunk's encoder does.
std::unique_ptr<encoders::ChunkStream> StreamFrom(const std::string& path, std::int64_t first, std::int64_t frames) {
    encoders::WaveReader input(path);
    input.seek(first * 1152);
    encoders::Mp3Stream lame({44100, 44100, 2, 128}, encoders::StreamPart::Later);
    auto stream = std::make_unique<encoders::ChunkStream>(first);
    std::vector<int> block;
    for (std::int64_t done = 0; done < frames * 1152;) {
        const std::int64_t got = input.read(block, 1152 * 4);
        stream->append(lame.encode(block, got), false);
        done += got;
    }
    return stream;
}

// A chunk that was joined at frame K gives only its frames from K on: the next chunk can join it only after K, and a
// join moves none of the next chunk's main data into the frames before K, which the stream before it has written.
TEST_F(ChunkJoin, AStreamJoinedLateGivesNothingBeforeItsJoin) {
    WriteBursts(inWork("in.wav"), 200 * 1152);
    constexpr std::int64_t Kept = 60;
    const auto previous = StreamFrom(inWork("in.wav"), 20, 150);
    previous->keepFrom(Kept);
    const auto next = StreamFrom(inWork("in.wav"), 40, 120);
    const std::string written(reinterpret_cast<const char*>(previous->bytes(20, Kept).data()),
                              previous->bytes(20, Kept).size());

    for (std::int64_t frame = 41; frame <= Kept; ++frame) {
        EXPECT_FALSE(previous->layoutJoin(*next, frame)) << "a join at frame " << frame;
    }
    const std::optional<encoders::JoinLayout> join = encoders::ChooseJoin(*previous, *next, Kept + 1, Kept + 1, 150);
    ASSERT_TRUE(join);
    previous->join(*next, *join);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(previous->bytes(20, Kept).data()), previous->bytes(20, Kept).size()),
        written);
}

} // namespace
} // namespace vantrel
