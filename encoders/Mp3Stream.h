#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct lame_global_struct;

namespace vantrel::encoders {

struct StreamFormat {
    int inputSamplerate = 0;
    int outputSamplerate = 0; // one MPEG audio can carry; LAME resamples when it differs from the input's
    int channels = 0;         // 1 or 2
    int kbitPerSecond = 0;    // constant, one LAME can write at outputSamplerate
};

// Input frames (one sample per channel) handed to LAME per call: large enough that the per-call cost vanishes, small
// enough to stay in cache.
inline constexpr std::int64_t BlockFrames = 1152 * 16;

// Which part of the output one LAME instance writes.
enum class StreamPart {
    Whole, // the tag frame first, ReplayGain in it
    First, // the tag frame first, to be completed for the whole stream; no ReplayGain, as a part cannot tell it
    Later, // frames only
};

// LAME at a constant bitrate, with the Xing/LAME tag frame first (ReplayGain included) as the lame program writes
// it, and no ID3 tags.
class Mp3Stream {
public:
    // Throws Failure when LAME refuses the format.
    explicit Mp3Stream(const StreamFormat& format, StreamPart part = StreamPart::Whole);
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;
    ~Mp3Stream();

    // Each call gives the MP3 bytes that are ready; they stay valid until the next call.
    std::span<const unsigned char> encode(const std::vector<int>& interleaved, std::int64_t frames);
    std::span<const unsigned char> finish();
    // The tag frame that replaces the placeholder at the start of the stream, once finish() has run.
    std::vector<unsigned char> tagFrame() const;
    // The samples LAME puts before the input's first (as silence), as the tag frame tells decoders to drop them.
    int encoderDelay() const;

private:
    std::span<const unsigned char> checked(int produced) const;

    lame_global_struct* lame_ = nullptr;
    StreamFormat format_;
    std::vector<unsigned char> mp3_;
};

} // namespace vantrel::encoders
