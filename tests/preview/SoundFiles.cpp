/*
 * Makes test tones, moves sound between memory and files, and compares the results. Sample buffers
 * are interleaved, so a frame count is the vector size divided by the channel count, which must
 * not be zero. A typical path writes a tone with libsndfile, then takes a decoded file or raw
 * device output, trims the silence around it and checks it sample by sample. The functions share
 * no state.
 */
#include "SoundFiles.h"

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace vantrel::test {

Samples tone(int rate, int channels, double seconds, double amplitude, double offset) {
    // A fractional frame is cut off: 0.0001 seconds at 48000 Hz is 4.8, giving 4 frames.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    Samples samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Each channel runs one radian ahead of the one before it, so swapped or merged
            // channels differ from the original. With the default amplitude and offset the values
            // stay between 0.25 and 0.75.
            const double phase = 2 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate + c;
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<float>(offset + amplitude * std::sin(phase));
        }
    }
    return samples;
}

void writeSound(const std::string& path, int format, int rate, int channels, const Samples& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        // A failed open leaves no handle to ask, so the null argument fetches the library's last
        // open error.
        throw std::runtime_error("libsndfile cannot write " + path + ": " + sf_strerror(nullptr));
    }
    // The writef call counts frames, not samples: 8 samples in 2 channels are passed as 4.
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels)));
    sf_close(file);
}

Samples decode(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        throw std::runtime_error("libsndfile cannot read " + path);
    }
    Samples samples(static_cast<std::size_t>(info.frames * info.channels));
    // A short read shrinks the result to the frames really decoded, so no zero padding is left at
    // the end.
    samples.resize(static_cast<std::size_t>(sf_readf_float(file, samples.data(), info.frames) * info.channels));
    sf_close(file);
    return samples;
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Samples readRawFloats(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    // The division drops an incomplete last sample: 10 bytes give 2 floats.
    Samples samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

Samples trimSilence(const Samples& samples, int channels) {
    const auto width = static_cast<std::size_t>(channels);
    const auto silent = [&](std::size_t frame) {
        for (std::size_t c = 0; c < width; ++c) {
            if (samples[frame * width + c] != 0.0F) {
                return false;
            }
        }
        return true;
    };
    std::size_t begin = 0;
    std::size_t end = samples.size() / width;
    while (begin < end && silent(begin)) {
        ++begin;
    }
    // Testing end against begin first keeps end - 1 from wrapping at zero; input that is all
    // silence, or empty, gives an empty result.
    while (end > begin && silent(end - 1)) {
        --end;
    }
    return {samples.begin() + static_cast<std::ptrdiff_t>(begin * width),
            samples.begin() + static_cast<std::ptrdiff_t>(end * width)};
}

testing::AssertionResult sameSamples(const Samples& actual, const Samples& expected) {
    const std::size_t common = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < common; ++i) {
        // The comparison is exact, so expected values must have gone through the same conversion.
        // A differing sample is reported before a differing length.
        if (actual[i] != expected[i]) {
            return testing::AssertionFailure() << "sample " << i << " is " << actual[i] << ", expected " << expected[i];
        }
    }
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure() << actual.size() << " samples, expected " << expected.size();
    }
    return testing::AssertionSuccess();
}

} // namespace vantrel::test
