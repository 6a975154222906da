#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::encoders {

// Where one Layer III frame lies in a stream, and what its side info says about its main data: enough to move main
// data between frames without decoding any audio.
struct Mp3Frame {
    std::size_t offset = 0;     // of the header in the stream
    std::size_t size = 0;       // header, CRC, side info and main-data area
    std::size_t areaOffset = 0; // of the main-data area in the stream
    std::size_t areaSize = 0;   // the bytes after the side info
    std::size_t sideInfoOffset = 0;
    bool mpeg1 = false;
    int mainDataBegin = 0;         // how many bytes before its own area the frame's main data starts
    std::size_t mainDataBytes = 0; // what its granules use, rounded up to whole bytes
    // The window of its last granule in each channel (block type and mixed flag): the decoder's overlap-add cancels
    // aliasing only when the next granule's window fits this one.
    std::uint8_t lastWindows = 0;
};

// What a Layer III frame's header says about the frame's layout, in one place for the frame parser, the tag and the
// chunk plan.
inline constexpr std::size_t FrameHeaderSize = 4;
struct FrameFacts {
    bool mpeg1 = false;
    bool mono = false;
    bool crc = false; // a CRC-16 follows the header

    // Samples in the frame: 1152 for MPEG-1, 576 for MPEG-2 and 2.5.
    int samples() const { return mpeg1 ? 1152 : 576; }
    // The frame's size is this times the bitrate over the samplerate (plus a padding byte): its samples in bytes.
    int sizeFactor() const { return samples() / 8; }
    std::size_t sideInfoOffset() const { return FrameHeaderSize + (crc ? 2 : 0); }
    // 17 or 32 bytes for MPEG-1, 9 or 17 for MPEG-2 and 2.5.
    std::size_t sideInfoSize() const;
    std::size_t areaOffset() const { return sideInfoOffset() + sideInfoSize(); }
};
// The header's first FrameHeaderSize bytes must be there.
FrameFacts FactsOf(std::span<const unsigned char> header);
// The samples in each frame LAME writes at this output samplerate.
int SamplesPerFrame(int samplerate);

// The whole frames of a stream as LAME writes it (headers back to back, no ID3 tags) from the offset on; a frame
// that is not all there yet ends the list, and `end` is set to where it starts. Throws Failure where a header is
// damaged, which would be a fault of ours rather than of the input.
std::vector<Mp3Frame> ParseFrames(std::span<const unsigned char> stream, std::size_t from, std::size_t& end);

// Writes a new main_data_begin into the side info that starts at the offset (9 bits for MPEG-1, 8 for the others).
void SetMainDataBegin(std::span<unsigned char> stream, std::size_t sideInfoOffset, bool mpeg1, int mainDataBegin);

} // namespace vantrel::encoders
