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

// The frames of a stream as LAME writes them: headers back to back, no ID3 tags. Throws Failure where a header
// is missing or damaged, which would be a fault of ours rather than of the input.
std::vector<Mp3Frame> ParseFrames(std::span<const unsigned char> stream);

// The header's side info size: 17 or 32 bytes for MPEG-1, 9 or 17 for MPEG-2 and 2.5.
std::size_t SideInfoSize(std::span<const unsigned char> header);

// Writes a new main_data_begin into the side info that starts at the offset (9 bits for MPEG-1, 8 for the others).
void SetMainDataBegin(std::span<unsigned char> stream, std::size_t sideInfoOffset, bool mpeg1, int mainDataBegin);

} // namespace vantrel::encoders
