/*
 * Supplies the end-to-end encoding tests with their input, runs encoders and measures the result.
 * A test writes a tone, encodes it, then reads the first frame header straight from the MP3's
 * bytes or lets mpg123 decode the file and takes the length from the WAV it leaves. An encoder
 * that outlives the program that started it is found through /proc by its first argument. No state
 * is kept between calls; what links them is the paths the caller passes.
 */
#include "encode_support.h"

#include "CliRun.h"

#include <sndfile.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vantrel::test {

namespace fs = std::filesystem;

namespace {

// Layer III bitrates by header index: MPEG-1, then MPEG-2 and 2.5.
constexpr std::array<int, 15> Mpeg1Kbit{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// Entry 0 stands for the free format and index 15 has no entry; FirstFrameHeader rejects both
// before it looks here.
constexpr std::array<int, 15> Mpeg2Kbit{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// MPEG-2 halves these rates and MPEG-2.5 quarters them: 44100 becomes 22050 or 11025.
constexpr std::array<int, 3> Mpeg1Hz{44100, 48000, 32000};

// The kernel ends each argument with a NUL, so splitting there keeps spaces, line breaks and empty
// arguments. A process that has gone meanwhile yields an empty list.
std::vector<std::string> CommandLineOf(const fs::path& process) {
    std::ifstream in(process / "cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(in, argument, '\0');) {
        arguments.push_back(argument);
    }
    return arguments;
}

// The error code keeps an unopenable /proc from throwing; the loop then has no entries and the
// answer is false.
bool EncoderRunsOn(const std::string& input) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::vector<std::string> arguments = CommandLineOf(entry.path());
        // The texts are compared as they stand, so the caller must spell the path just as the
        // encoder received it.
        if (arguments.size() > 1 && arguments[1] == input) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

EncoderExit RunEncoder(const std::string& program, const std::vector<std::string>& arguments) {
    // Capture keeps stdout; the encoders speak on stderr, so the shell joins the two.
    std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", program};
    // The shell takes the word after its script as $0 and these as "$@", so spaces and quotes in
    // them survive. Its exec makes the exit status the encoder's own.
    command.insert(command.end(), arguments.begin(), arguments.end());
    EncoderExit exit;
    exit.errors = Capture(command, {}, &exit.status);
    return exit;
}

void WriteTone(const std::string& path, double seconds, int samplerate, int channels) {
    SF_INFO info{};
    info.samplerate = samplerate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    // Rounded to whole frames: 0.5 s at 11025 Hz is 5512.5, hence 5513.
    const auto frames = static_cast<std::size_t>(std::lround(seconds * samplerate));
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            // The left channel gets 440 Hz and the right 880 Hz, so the two differ.
            const double hertz = 440.0 * (channel + 1);
            // Samples are interleaved: in stereo, frame 3 of channel 1 lies at 3 * 2 + 1 = 7.
            samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)] =
                static_cast<float>(0.5 *
                                   std::sin(2 * std::numbers::pi * hertz * static_cast<double>(frame) / samplerate));
        }
    }
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
}

FrameHeader FirstFrameHeader(const std::string& path) {
    const std::string text = ReadFile(path);
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::size_t at = 0;
    // An ID3v2 tag gives its size in four bytes of seven bits each, without its own ten bytes.
    // Size bytes 0, 0, 2, 1 mean 257, so the search starts at 267.
    if (bytes.size() >= 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
        at = 10 +
             ((bytes[6] & 0x7FU) << 21U | (bytes[7] & 0x7FU) << 14U | (bytes[8] & 0x7FU) << 7U | (bytes[9] & 0x7FU));
    }
    // A tag size beyond the end of the file skips the loop, and found stays false.
    for (; at + 4 <= bytes.size(); ++at) {
        if (bytes[at] != 0xFF || (bytes[at + 1] & 0xE0U) != 0xE0U) {
            continue;
        }
        const unsigned version = (bytes[at + 1] >> 3U) & 3U; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const unsigned layer = (bytes[at + 1] >> 1U) & 3U;   // 1 is Layer III
        const unsigned bitrateIndex = bytes[at + 2] >> 4U;
        const unsigned rateIndex = (bytes[at + 2] >> 2U) & 3U;
        // Reserved or unusable values mean that the sync bits were chance data, so the search goes
        // on at the next byte.
        if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
            continue;
        }
        // Bytes FF FB 90 give version 3, bitrate index 9 and rate index 0: 128 kbit/s at 44100 Hz.
        // With F3 as the second byte it is MPEG-2: 80 kbit/s at 22050 Hz.
        const int divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
        FrameHeader header;
        header.found = true;
        header.kbitPerSecond = version == 3 ? Mpeg1Kbit.at(bitrateIndex) : Mpeg2Kbit.at(bitrateIndex);
        header.samplerate = Mpeg1Hz.at(rateIndex) / divisor;
        header.mono = (bytes[at + 3] >> 6U) == 3U;
        return header;
    }
    return {};
}

Decoded DecodeWithMpg123(const std::string& mp3, const std::string& scratchWav) {
    int status = -1;
    Capture({"mpg123", "-q", "-w", scratchWav, mp3}, {"PATH=/usr/bin:/bin"}, &status);
    SF_INFO info{};
    // The scratch file is opened only after mpg123 succeeded, so a WAV left by an earlier call is
    // not measured.
    SNDFILE* file = status == 0 ? sf_open(scratchWav.c_str(), SFM_READ, &info) : nullptr;
    if (file == nullptr) {
        return {};
    }
    sf_close(file);
    return {static_cast<double>(info.frames) / info.samplerate, info.samplerate};
}

int CountStartingWith(const std::string& folder, const std::string& prefix) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        count += entry.path().filename().string().starts_with(prefix) ? 1 : 0;
    }
    return count;
}

// It looks before it checks the time, so even a zero timeout looks once. An encoder that has not
// started yet also counts as none running.
bool WaitUntilNoEncoderOn(const std::string& input, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (EncoderRunsOn(input)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace vantrel::test
