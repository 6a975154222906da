#include "SoundFiles.h"

#include <preview/SdlSoundService.h>

#include <WaveFiles.h>

#include <gtest/gtest.h>

#include <ostream>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Catches a hang only; how fast the service answers is measured in bench/preview.
constexpr auto kHang = 5s;

bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kHang;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// SDL's disk driver writes what the device is given to a file, at the pace a sound card would take it, and takes
// any rate and channel count: the service opens it in the file's own format, so the samples written must be the
// file's samples to the bit.
class DiskPlayback : public testing::Test {
protected:
    Samples heard(int channels) const { return trimSilence(readRawFloats(sink), channels); }
    std::uintmax_t sinkBytes() const {
        std::error_code missing;
        const auto size = std::filesystem::file_size(sink, missing);
        return missing ? 0 : size;
    }

    TempDir dir;
    std::string sink = dir.path("sink.raw");
    std::optional<SdlSoundService> service{SdlSoundService::Options{.driver = "disk", .device = sink}};
};

struct FormatCase {
    const char* name;
    int format;
    int rate;
    int channels;
};

void PrintTo(const FormatCase& row, std::ostream* out) {
    *out << row.name;
}

class FormatPlayback : public DiskPlayback, public testing::WithParamInterface<FormatCase> {};

TEST_P(FormatPlayback, WritesTheFileSamplesOnceAndReturnsAfterTheEnd) {
    const FormatCase& row = GetParam();
    const std::string wave = dir.path("sound.wav");
    writeSound(wave, row.format, row.rate, row.channels, tone(row.rate, row.channels, 0.3));

    service->playFile(wave, true);

    // The silence a file ends with (the padding of its last block) cannot be told from the device's own.
    EXPECT_TRUE(sameSamples(heard(row.channels), trimSilence(decode(wave), row.channels)));
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatPlayback,
                         testing::Values(FormatCase{"Pcm16Stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
                                         FormatCase{"Pcm24Stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2},
                                         FormatCase{"Pcm24Extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 96000, 2},
                                         FormatCase{"Float32Mono", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1},
                                         FormatCase{"ImaAdpcmMono", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 1},
                                         FormatCase{"ImaAdpcmStereo", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 11025, 2},
                                         FormatCase{"Unsigned8Mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1},
                                         FormatCase{"LowestRate", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 1}),
                         rowName<FormatCase>);

class LongSound : public DiskPlayback {
protected:
    void SetUp() override {
        writeSound(wave, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 2, tone(kRate, 2, 2.0));
        expected = decode(wave);
    }
    // Returns once the device has taken a good part of the sound's start, well before its end.
    void playUntilUnderWay() {
        service->playFile(wave, false);
        ASSERT_TRUE(waitUntil([&] { return sinkBytes() > kRate * 2 * sizeof(float) / 4; }));
    }

    static constexpr int kRate = 48000;
    std::string wave = dir.path("long.wav");
    Samples expected;
};

TEST_F(LongSound, SecondRequestStartsTheSoundAgainFromItsBeginning) {
    playUntilUnderWay();
    service->playFile(wave, true);

    const Samples played = heard(2);
    ASSERT_GT(played.size(), expected.size());
    const Samples last(played.end() - static_cast<std::ptrdiff_t>(expected.size()), played.end());
    EXPECT_TRUE(sameSamples(last, expected)) << "the second request did not play the whole sound";
    const Samples first =
        trimSilence(Samples(played.begin(), played.end() - static_cast<std::ptrdiff_t>(expected.size())), 2);
    ASSERT_LT(first.size(), expected.size()) << "the first sound was not cut off";
    EXPECT_TRUE(
        sameSamples(first, Samples(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(first.size()))));
}

TEST_F(LongSound, EndingTheServiceStopsTheSound) {
    playUntilUnderWay();
    service.reset();

    const Samples played = heard(2);
    EXPECT_LT(played.size(), expected.size());
    EXPECT_TRUE(
        sameSamples(played, Samples(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(played.size()))));
}

// A file at a rate above those a sound server plays reaches the device resampled to the highest one: its length and
// level stay.
TEST_F(DiskPlayback, RateAboveTheServersIsResampledForTheDevice) {
    constexpr int kRate = 768000;
    constexpr int kDeviceRate = 384000;
    constexpr double kSeconds = 0.3;
    const std::string wave = dir.path("sound.wav");
    writeSound(wave, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 1, tone(kRate, 1, kSeconds));

    service->playFile(wave, true);

    // The tone never reaches zero. At this rate a busy machine can hold the worker up past the queue's end, and the
    // disk driver then writes silence into the sound; that is a matter of load, not of resampling.
    Samples played;
    std::ranges::copy_if(heard(1), std::back_inserter(played), [](float sample) { return sample != 0.0F; });
    EXPECT_NEAR(static_cast<double>(played.size()) / kDeviceRate, kSeconds, 0.005);
    // The tone swings from 0.25 to 0.75; the resampler rings for a moment where it starts from silence and ends.
    const auto edge = static_cast<std::ptrdiff_t>(kDeviceRate / 50);
    ASSERT_GT(played.size(), static_cast<std::size_t>(4 * edge));
    const auto [low, high] = std::minmax_element(played.begin() + edge, played.end() - edge);
    EXPECT_NEAR(*low, 0.25F, 0.02F);
    EXPECT_NEAR(*high, 0.75F, 0.02F);
}

// The header of a 16-bit PCM wave file, with fields that a broken or hostile file may carry.
struct WaveHeader {
    std::uint32_t fmtSize = 16;
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    std::uint32_t dataSize = 4000;
};

std::vector<std::uint8_t> waveBytes(const WaveHeader& header, std::size_t dataBytes = 4000) {
    RawChunk format = PcmFormat(header.channels, header.rate, header.bits);
    format.size = header.fmtSize;
    std::string audio;
    for (std::size_t i = 0; i < dataBytes; ++i) {
        audio += static_cast<char>(i * 37);
    }
    const std::string file = RiffFile({format, {"data", audio, header.dataSize}});
    return {file.begin(), file.end()};
}

struct BadInput {
    const char* name;
    std::function<std::string(const TempDir&)> make;
};

void PrintTo(const BadInput& row, std::ostream* out) {
    *out << row.name;
}

std::function<std::string(const TempDir&)> file(std::vector<std::uint8_t> bytes) {
    return [bytes](const TempDir& dir) {
        writeBytes(dir.path("bad"), bytes);
        return dir.path("bad");
    };
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

class BadInputPlayback : public DiskPlayback, public testing::WithParamInterface<BadInput> {};

TEST_P(BadInputPlayback, LeavesTheCallerFreeAndTheServiceUsable) {
    const std::string bad = GetParam().make(dir);
    const std::string wave = dir.path("good.wav");
    writeSound(wave, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone(44100, 2, 0.2));

    const auto start = std::chrono::steady_clock::now();
    service->playFile(bad, false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHang) << "the caller was held up";
    service->playFile(bad, true);
    service->playFile(wave, true);

    EXPECT_TRUE(sameSamples(heard(2), decode(wave)));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BadInputPlayback,
    testing::Values(BadInput{"Fifo",
                             [](const TempDir& dir) {
                                 const std::string fifo = dir.path("fifo");
                                 ::mkfifo(fifo.c_str(), 0600);
                                 return fifo;
                             }},
                    BadInput{"DevZero", [](const TempDir&) { return std::string("/dev/zero"); }},
                    BadInput{"DevUrandom", [](const TempDir&) { return std::string("/dev/urandom"); }},
                    BadInput{"Folder",
                             [](const TempDir& dir) {
                                 std::filesystem::create_directory(dir.path("folder"));
                                 return dir.path("folder");
                             }},
                    BadInput{"EmptyFile", file({})}, BadInput{"HeaderCut", file(cut(waveBytes({}), 30))},
                    BadInput{"DataCut", file(cut(waveBytes({.dataSize = 400000}), 2000))},
                    BadInput{"TextFile", file({'N', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', '\n'})},
                    BadInput{"AbsurdDataSize", file(waveBytes({.dataSize = 0xFFFFFFF0}))},
                    BadInput{"AbsurdFmtSize", file(waveBytes({.fmtSize = 0xFFFFFFF0}))},
                    BadInput{"AbsurdRate", file(waveBytes({.rate = 0xFFFFFFFF}))},
                    // A device opened at 1 Hz would hold the next sound for a whole device buffer: minutes.
                    BadInput{"OneHertzRate", file(waveBytes({.rate = 1}))},
                    BadInput{"AbsurdChannels", file(waveBytes({.channels = 0xFFFF}))},
                    BadInput{"AbsurdBits", file(waveBytes({.bits = 0xFFFF}))}),
    rowName<BadInput>);

struct NoOutput {
    const char* name;
    const char* driver;
    const char* pulseServer;
};

void PrintTo(const NoOutput& row, std::ostream* out) {
    *out << row.name;
}

class NoSoundOutput : public testing::TestWithParam<NoOutput> {};

TEST_P(NoSoundOutput, DropsTheRequestInSilence) {
    const NoOutput& row = GetParam();
    TempDir dir;
    const std::string wave = dir.path("sound.wav");
    writeSound(wave, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone(44100, 2, 0.2));
    ::setenv("PULSE_SERVER", row.pulseServer, 1);
    {
        SdlSoundService service(SdlSoundService::Options{.driver = row.driver, .device = {}});
        service.playFile(wave, true);
        service.playFile(wave, false);
    }
    ::unsetenv("PULSE_SERVER");
}

INSTANTIATE_TEST_SUITE_P(Outputs, NoSoundOutput,
                         testing::Values(NoOutput{"UnknownDriver", "no-such-driver", ""},
                                         NoOutput{"PulseAudioWithoutServer", "pulseaudio", "unix:/nonexistent/native"}),
                         rowName<NoOutput>);

} // namespace
} // namespace vantrel::test
