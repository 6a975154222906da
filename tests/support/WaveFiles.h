#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

// A chunk of a RIFF file written byte by byte, for what libsndfile does not write: sizes that lie, texts of any
// length, chunks behind the audio.
struct RawChunk {
    std::string id;
    std::string body;
    std::optional<std::uint32_t> size; // what its header says; none: the body's length
};

// A RIFF (or RF64) WAVE file of these chunks, each padded to an even length. An RF64 file's chunks start with its
// ds64 chunk. `size` is what the file's header says; none: the length of what follows it, all ones in RF64.
std::string RiffFile(const std::vector<RawChunk>& chunks, const std::string& form = "RIFF",
                     std::optional<std::uint32_t> size = std::nullopt);
// The fmt chunk of PCM samples of this many bits (8 is unsigned, more is signed little-endian).
RawChunk PcmFormat(int channels, std::uint32_t samplerate, int bits);
// A PCM WAV file whose header declares this many frames, with these bytes of audio: fewer than it declares make a
// file cut short, or the start of one that comes through a pipe.
std::string PcmWave(int channels, std::uint32_t samplerate, int bits, std::uint32_t frames, const std::string& audio);
// A LIST/INFO chunk of these fields, each text ended by a NUL.
RawChunk InfoList(const std::vector<RawChunk>& fields);
// The little-endian bytes of a number.
std::string LittleEndian(std::uint64_t value, int bytes);

} // namespace vantrel::test
