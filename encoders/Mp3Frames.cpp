/*
 * Walks an MP3 stream from header to header, noting where each frame's parts lie and how much main
 * data it uses. A frame's length comes from its header alone, so one wrong size would misplace
 * every frame after it. FactsOf reads the layout bits for both the size and the side info, which
 * is then read bit by bit in stream order. Nothing is kept between calls; a caller can go on by
 * passing one parse's end as the next one's start.
 */
#include "Mp3Frames.h"

#include "Failure.h"

#include <array>

namespace vantrel::encoders {

namespace {

constexpr std::array<int, 15> Mpeg1Kbit{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 15> Mpeg2Kbit{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr std::array<int, 3> Mpeg1Hz{44100, 48000, 32000};

// Reads the side info's fields in order, most significant bit first.
class BitReader {
public:
    explicit BitReader(std::span<const unsigned char> bytes)
        : bytes_(bytes) {}

    unsigned read(int bits) {
        unsigned value = 0;
        for (int i = 0; i < bits; ++i, ++position_) {
            const unsigned bit = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1U;
            value = value << 1U | bit;
        }
        return value;
    }
    void skip(int bits) { position_ += static_cast<std::size_t>(bits); }

private:
    std::span<const unsigned char> bytes_;
    std::size_t position_ = 0;
};

// The frame's whole size in bytes, or 0 when the four bytes are not a Layer III header LAME would write.
std::size_t FrameSize(std::span<const unsigned char> header) {
    const unsigned version = (header[1] >> 3U) & 3U;
    const unsigned layer = (header[1] >> 1U) & 3U;
    const unsigned bitrateIndex = header[2] >> 4U;
    const unsigned rateIndex = (header[2] >> 2U) & 3U;
    // Reserved versions and rates, other layers, free format (index 0) and the invalid index 15
    // are turned away here, which also keeps the table lookups below in range.
    if (header[0] != 0xFF || (header[1] & 0xE0U) != 0xE0U || version == 1 || layer != 1 || bitrateIndex == 0 ||
        bitrateIndex == 15 || rateIndex == 3) {
        return 0;
    }
    const unsigned padding = (header[2] >> 1U) & 1U;
    // Version bits 3, 2 and 0 mean MPEG-1, 2 and 2.5, each halving the rates of the one before:
    // 44100, 22050, 11025.
    const int divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
    const int samplerate = Mpeg1Hz.at(rateIndex) / divisor;
    const int kbit = version == 3 ? Mpeg1Kbit.at(bitrateIndex) : Mpeg2Kbit.at(bitrateIndex);
    // The division must round down before the padding byte is added: 128 kbit/s at 44100 Hz gives
    // 144 * 128000 / 44100 = 417, or 418 with padding.
    return static_cast<std::size_t>(FactsOf(header).sizeFactor() * kbit * 1000 / samplerate) + padding;
}

} // namespace

std::size_t FrameFacts::sideInfoSize() const {
    if (mpeg1) {
        return mono ? 17 : 32;
    }
    return mono ? 9 : 17;
}

FrameFacts FactsOf(std::span<const unsigned char> header) {
    // The header's protection bit is inverted: 0 means that a CRC follows.
    return {((header[1] >> 3U) & 3U) == 3U, (header[3] >> 6U) == 3U, (header[1] & 1U) == 0};
}

int SamplesPerFrame(int samplerate) {
    // 32000 Hz is the lowest MPEG-1 rate, so 24000 and below give 576.
    return FrameFacts{samplerate >= 32000, false, false}.samples();
}

std::vector<Mp3Frame> ParseFrames(std::span<const unsigned char> stream, std::size_t from, std::size_t& end) {
    std::vector<Mp3Frame> frames;
    std::size_t at = from;
    while (at + FrameHeaderSize <= stream.size()) {
        const auto header = stream.subspan(at, FrameHeaderSize);
        const std::size_t size = FrameSize(header);
        if (size == 0) {
            throw Failure("the MP3 encoder wrote a damaged frame at byte " + std::to_string(at));
        }
        if (at + size > stream.size()) {
            break;
        }
        const FrameFacts facts = FactsOf(header);
        Mp3Frame frame;
        frame.offset = at;
        frame.size = size;
        frame.sideInfoOffset = at + facts.sideInfoOffset();
        frame.areaOffset = at + facts.areaOffset();
        // Cannot wrap below zero: even the smallest frame, 24 bytes at 8 kbit/s and 24000 Hz,
        // exceeds the 23 that header, CRC and stereo side info take.
        frame.areaSize = at + size - frame.areaOffset;
        frame.mpeg1 = facts.mpeg1;
        const bool mpeg1 = facts.mpeg1;
        const int channels = facts.mono ? 1 : 2;
        // The reads and skips below must add up to the side info's size. MPEG-1 stereo takes 20
        // bits and then 59 for each channel of two granules: 256 bits, 32 bytes.
        BitReader side(stream.subspan(frame.sideInfoOffset, facts.sideInfoSize()));
        frame.mainDataBegin = static_cast<int>(side.read(mpeg1 ? 9 : 8));
        // Private bits, then MPEG-1's scale factor selection (four bits a channel).
        side.skip(mpeg1 ? (channels == 1 ? 5 : 3) + 4 * channels : channels);
        std::size_t bits = 0;
        const int granules = mpeg1 ? 2 : 1;
        for (int granule = 0; granule < granules; ++granule) {
            for (int channel = 0; channel < channels; ++channel) {
                bits += side.read(12);
                // big_values and global_gain, then scalefac_compress: 4 bits in MPEG-1, 9 in the others.
                side.skip(9 + 8 + (mpeg1 ? 4 : 9));
                const unsigned switched = side.read(1);
                const unsigned window = switched == 1 ? side.read(3) : 0; // block type and mixed flag
                // The rest: table selection, regions or subblock gains (22 bits less the window's), the flags.
                side.skip((switched == 1 ? 19 : 22) + (mpeg1 ? 3 : 2));
                if (granule == granules - 1) {
                    // Four bits a channel, the first channel highest in stereo: a pure short block
                    // (type 2, not mixed, so 4) beside a normal one gives 0x40.
                    frame.lastWindows = static_cast<std::uint8_t>(frame.lastWindows << 4U | window);
                }
            }
        }
        frame.mainDataBytes = (bits + 7) / 8;
        frames.push_back(frame);
        at += size;
    }
    end = at;
    return frames;
}

void SetMainDataBegin(std::span<unsigned char> stream, std::size_t sideInfoOffset, bool mpeg1, int mainDataBegin) {
    const auto value = static_cast<unsigned>(mainDataBegin);
    unsigned char* side = stream.data() + sideInfoOffset;
    if (mpeg1) {
        // The ninth bit shares its byte with private bits, which must survive: 301 stores 150 here
        // and sets only the top bit of the next byte.
        side[0] = static_cast<unsigned char>(value >> 1U);
        side[1] = static_cast<unsigned char>((side[1] & 0x7FU) | (value & 1U) << 7U);
    } else {
        side[0] = static_cast<unsigned char>(value);
    }
}

} // namespace vantrel::encoders
