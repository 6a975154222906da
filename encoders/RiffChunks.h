#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::encoders {

// One chunk of a RIFF file: its four-character id and where its body lies.
struct RiffChunk {
    std::string id;
    std::uint64_t offset = 0; // of the body
    std::uint64_t size = 0;   // of the body, as far as the file holds it
};

// The chunks of a RIFF or RF64 WAVE file, found without trusting any size in it: a chunk that says it runs past the
// end of the file ends there. The audio's chunk ends where its header says when that fits in the file; when it says
// 0 or more than the file holds (a recording never finished, or one whose writer could not go back to its header),
// it ends where well-formed chunks that fill the rest of the file exactly begin (a LIST or an id3 chunk a tagger
// added, an ID3v1 tag last), or at the end of the file. The last 16 MB are looked through for them.
struct RiffLayout {
    std::vector<RiffChunk> chunks; // in the file's order
    // The audio's chunk, the first "data" one, and the size its header gives (an RF64 file's ds64 chunk's).
    std::optional<std::size_t> data;
    std::uint64_t declaredData = 0;
};

// None when the file is no RIFF or RF64 WAVE file.
std::optional<RiffLayout> ReadRiffLayout(int descriptor, std::uint64_t fileSize);

// The first `most` bytes of the chunk's body, or fewer when the file gives fewer.
std::string ChunkBytes(int descriptor, const RiffChunk& chunk, std::size_t most);

// The chunks in a LIST chunk's body, after its four-character type ("INFO"), each ending where the list does at the
// latest.
std::vector<RiffChunk> ListChunks(int descriptor, const RiffChunk& list);

} // namespace vantrel::encoders
