#include "LameTag.h"

#include "Mp3Frames.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vantrel::encoders {

namespace {

constexpr std::size_t TocEntries = 100;
// Offsets from the "Info" word, as LAME lays out its tag.
constexpr std::size_t FramesAt = 8;
constexpr std::size_t BytesAt = 12;
constexpr std::size_t TocAt = 16;
constexpr std::size_t VersionAt = 120;
constexpr std::size_t DelayAt = 141;
constexpr std::size_t MusicLengthAt = 148;
constexpr std::size_t MusicCrcAt = 152;
constexpr std::size_t TagCrcAt = 154;

constexpr std::array<std::uint16_t, 256> CrcTable = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? (crc >> 1U) ^ 0xA001U : crc >> 1U;
        }
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}();

void PutBigEndian(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<unsigned char>(value >> (8 * (size - 1 - i)));
    }
}

} // namespace

void Crc16::add(std::span<const unsigned char> bytes) {
    unsigned crc = value_;
    for (const unsigned char byte : bytes) {
        crc = (crc >> 8U) ^ CrcTable[(crc ^ byte) & 0xFFU];
    }
    value_ = static_cast<std::uint16_t>(crc);
}

void CompleteTag(std::vector<unsigned char>& tag, const StreamFacts& facts) {
    if (tag.size() < FrameHeaderSize) {
        return;
    }
    // LAME writes the tag where a frame's main data would begin.
    const std::size_t info = FactsOf(tag).areaOffset();
    if (tag.size() < info + TagCrcAt + 2 || std::memcmp(tag.data() + info, "Info", 4) != 0 ||
        std::memcmp(tag.data() + info + VersionAt, "LAME", 4) != 0) {
        return;
    }
    const std::uint64_t total = tag.size() + facts.musicBytes;
    // LAME counts only the music frames, but the tag frame's bytes among the bytes.
    PutBigEndian(tag, info + FramesAt, static_cast<std::uint64_t>(facts.musicFrames), 4);
    PutBigEndian(tag, info + BytesAt, total, 4);
    // At a constant bitrate every frame is the same size, give or take a padding byte: the table is a straight line.
    for (std::size_t i = 1; i < TocEntries; ++i) {
        const std::uint64_t position = tag.size() + facts.musicBytes * i / TocEntries;
        tag[info + TocAt + i] = static_cast<unsigned char>(std::min<std::uint64_t>(255, position * 256 / total));
    }
    PutBigEndian(tag, info + DelayAt,
                 static_cast<std::uint64_t>(facts.encoderDelay) << 12U | static_cast<std::uint64_t>(facts.padding), 3);
    PutBigEndian(tag, info + MusicLengthAt, total, 4);
    PutBigEndian(tag, info + MusicCrcAt, facts.musicCrc, 2);
    Crc16 crc;
    crc.add(std::span<const unsigned char>(tag).first(info + TagCrcAt));
    PutBigEndian(tag, info + TagCrcAt, crc.value(), 2);
}

} // namespace vantrel::encoders
