#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::encoders {

// CRC-16 as the LAME tag keeps it (polynomial 0x8005, reflected, starting at 0), over the music and over the tag.
class Crc16 {
public:
    void add(std::span<const unsigned char> bytes);
    std::uint16_t value() const { return value_; }

private:
    std::uint16_t value_ = 0;
};

// What the tag frame says about the stream after it.
struct StreamFacts {
    std::int64_t musicFrames = 0;
    std::uint64_t musicBytes = 0;
    std::uint16_t musicCrc = 0;
    int encoderDelay = 0;
    int padding = 0; // samples the decoder drops at the end
};

// Rewrites a Xing "Info" + LAME tag frame that a LAME instance wrote for part of a stream so that it describes the
// whole stream: frame and byte counts, seek table, delay and padding, music length and CRC, and its own CRC. The
// ReplayGain fields stay as that instance left them. Leaves a frame without a LAME tag as it is.
void CompleteTag(std::vector<unsigned char>& tag, const StreamFacts& facts);

} // namespace vantrel::encoders
