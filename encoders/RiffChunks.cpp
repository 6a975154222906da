#include "RiffChunks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vantrel::encoders {

namespace {

constexpr std::uint64_t HeaderSize = 8;
// How far before the end of a file the audio's end is looked for when its header does not say. What taggers and
// recorders put behind the audio (INFO lists, an id3 chunk with a cover picture, XMP, cue points) is far less; the
// window bounds the memory and the reading an unfinished recording of any length costs.
constexpr std::uint64_t TailWindow = 16 << 20;
constexpr std::uint64_t Id3v1Size = 128;
// A WAVE file has a handful of chunks; a walk through more is a walk through damage.
constexpr std::size_t MostChunks = 1024;

// Up to `size` bytes from the offset; gives how many the file had.
std::size_t ReadAt(int descriptor, std::uint64_t offset, char* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(descriptor, into + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::uint64_t Little(const char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8U | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

// Chunk ids are letters, digits, spaces and underscores, and start with no space: "LIST", "id3 ", "_PMX".
bool PlausibleId(const char* id) {
    const auto fits = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_';
    };
    return id[0] != ' ' && std::all_of(id, id + 4, fits);
}

// A writer that left out the pad byte after a chunk of odd size: the next id starts right there, not one further.
bool PadLeftOut(int descriptor, std::uint64_t padAt) {
    std::array<char, 5> bytes{};
    return ReadAt(descriptor, padAt, bytes.data(), bytes.size()) == bytes.size() && bytes[0] != '\0' &&
           PlausibleId(bytes.data()) && !PlausibleId(bytes.data() + 1);
}

// Where the chunk after one of this size starts: past its pad byte when it has one.
std::uint64_t NextChunk(int descriptor, std::uint64_t offset, std::uint64_t size) {
    const std::uint64_t end = offset + size;
    return size % 2 == 1 && !PadLeftOut(descriptor, end) ? end + 1 : end;
}

// The chunk whose header is at `at`, as long as its header says but ending at `end` at the latest; none where no
// chunk header is.
std::optional<RiffChunk> ChunkAt(int descriptor, std::uint64_t at, std::uint64_t end, std::uint64_t& declared) {
    std::array<char, HeaderSize> head{};
    if (at + HeaderSize > end || ReadAt(descriptor, at, head.data(), head.size()) != head.size() ||
        !PlausibleId(head.data())) {
        return std::nullopt;
    }
    declared = Little(head.data() + 4, 4);
    return RiffChunk{std::string(head.data(), 4), at + HeaderSize, std::min(declared, end - at - HeaderSize)};
}

// Where the audio that starts at `from` ends when nothing says: the first offset from which well-formed chunks (and
// an ID3v1 tag last) run exactly to the end of the file; the end when there is none.
std::uint64_t AudioEnd(int descriptor, std::uint64_t from, std::uint64_t fileSize) {
    if (from >= fileSize) {
        return fileSize;
    }
    const std::uint64_t start = std::max(from, fileSize > TailWindow ? fileSize - TailWindow : 0);
    std::string tail(fileSize - start, '\0');
    if (ReadAt(descriptor, start, tail.data(), tail.size()) != tail.size()) {
        return fileSize;
    }
    // ends[at]: chunks from `at` on run exactly to the end of the file. A chain that random audio forms by chance
    // would need a plausible id and a size that lands exactly on another link, at every link.
    const std::size_t end = tail.size();
    std::vector<bool> ends(end + 1, false);
    ends[end] = true;
    std::size_t first = end;
    if (end >= Id3v1Size && tail.compare(end - Id3v1Size, 3, "TAG") == 0) {
        first = end - Id3v1Size;
        ends[first] = true;
    }
    for (std::size_t at = end >= HeaderSize ? end - HeaderSize + 1 : 0; at-- > 0;) {
        if (!PlausibleId(&tail[at])) {
            continue;
        }
        const std::uint64_t size = Little(&tail[at + 4], 4);
        const std::uint64_t next = at + HeaderSize + size;
        if ((next <= end && ends[next]) || (size % 2 == 1 && next < end && ends[next + 1])) {
            ends[at] = true;
            first = at;
        }
    }
    return start + first;
}

// The audio from `from` to `next`, where chunks were found or the file ends. Audio of an odd length is followed by a
// pad byte, a zero, before the next chunk; with a byte a frame that byte would be heard, as 0 is full scale in
// unsigned 8-bit samples and in mu-law.
std::uint64_t AudioBefore(int descriptor, std::uint64_t from, std::uint64_t next, std::uint64_t fileSize,
                          std::uint64_t frameBytes) {
    const std::uint64_t size = next - from;
    std::array<char, 1> last{};
    const bool padded = next < fileSize && frameBytes == 1 && size > 0 && size % 2 == 0 &&
                        ReadAt(descriptor, next - 1, last.data(), last.size()) == last.size() && last[0] == '\0';
    return padded ? size - 1 : size;
}

} // namespace

std::optional<RiffLayout> ReadRiffLayout(int descriptor, std::uint64_t fileSize) {
    std::array<char, 12> header{};
    if (ReadAt(descriptor, 0, header.data(), header.size()) != header.size() ||
        std::memcmp(header.data() + HeaderSize, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    const std::string form(header.data(), 4);
    const bool wide = form == "RF64" || form == "BW64";
    if (form != "RIFF" && !wide) {
        return std::nullopt;
    }
    RiffLayout layout;
    std::optional<std::uint64_t> wideData; // an RF64 file's data size, from its ds64 chunk
    std::uint64_t frameBytes = 0;
    std::uint64_t declared = 0;
    for (std::uint64_t at = header.size(); layout.chunks.size() < MostChunks;) {
        std::optional<RiffChunk> chunk = ChunkAt(descriptor, at, fileSize, declared);
        if (!chunk) {
            break;
        }
        if (chunk->id == "data" && !layout.data) {
            if (wide && declared == 0xFFFFFFFF && wideData) {
                declared = *wideData;
                chunk->size = std::min(declared, fileSize - chunk->offset);
            }
            layout.data = layout.chunks.size();
            layout.declaredData = declared;
            if (declared == 0 || declared > chunk->size) {
                at = AudioEnd(descriptor, chunk->offset, fileSize);
                chunk->size = AudioBefore(descriptor, chunk->offset, at, fileSize, frameBytes);
                layout.chunks.push_back(*chunk);
                continue;
            }
        }
        if (chunk->id == "fmt ") {
            // Its block alignment: the bytes of one frame.
            const std::string format = ChunkBytes(descriptor, *chunk, 14);
            frameBytes = format.size() == 14 ? Little(format.data() + 12, 2) : 0;
        }
        if (chunk->id == "ds64") {
            // The RIFF size, then the data size, eight bytes each.
            const std::string sizes = ChunkBytes(descriptor, *chunk, 16);
            if (sizes.size() == 16) {
                wideData = Little(sizes.data() + 8, 8);
            }
        }
        layout.chunks.push_back(*chunk);
        if (declared > chunk->size) {
            break;
        }
        at = NextChunk(descriptor, chunk->offset, declared);
    }
    return layout;
}

std::vector<RiffChunk> ListChunks(int descriptor, const RiffChunk& list) {
    std::vector<RiffChunk> chunks;
    const std::uint64_t end = list.offset + list.size;
    std::uint64_t declared = 0;
    for (std::uint64_t at = list.offset + 4; chunks.size() < MostChunks;) {
        std::optional<RiffChunk> chunk = ChunkAt(descriptor, at, end, declared);
        if (!chunk) {
            break;
        }
        chunks.push_back(*chunk);
        if (declared > chunk->size) {
            break;
        }
        at = NextChunk(descriptor, chunk->offset, declared);
    }
    return chunks;
}

std::string ChunkBytes(int descriptor, const RiffChunk& chunk, std::size_t most) {
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size, most)), '\0');
    bytes.resize(ReadAt(descriptor, chunk.offset, bytes.data(), bytes.size()));
    return bytes;
}

} // namespace vantrel::encoders
