/*
 * Gathers the texts an audio file holds about itself and pairs each with an ID3v2 frame name and
 * UTF-16 text. ReadWaveTags takes one of two paths: a file with a RIFF layout has its LIST/INFO
 * fields read straight from the descriptor, and any other is asked through libsndfile. Both walk
 * the same table of fields, shorten a date while it is still bytes, then decode it. TagsLine puts
 * the result into words, including the fields too long to carry, which only the RIFF path reports.
 */
#include "WaveTags.h"

#include "RiffChunks.h"
#include "WaveReader.h"

#include <core/Utf8.h>

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

namespace vantrel::encoders {

namespace {

struct InfoField {
    const char* id; // in a LIST/INFO chunk
    int type;       // libsndfile's, for other formats
    const char* name;
    const char* frame;
};

// The order here is the order of the carried tags, and so of the names in TagsLine.
constexpr std::array<InfoField, 7> InfoFields{{
    {"INAM", SF_STR_TITLE, "title", "TIT2"},
    {"IART", SF_STR_ARTIST, "artist", "TPE1"},
    {"IPRD", SF_STR_ALBUM, "album", "TALB"},
    {"ICRD", SF_STR_DATE, "date", "TYER"},
    {"IGNR", SF_STR_GENRE, "genre", "TCON"},
    {"ITRK", SF_STR_TRACKNUMBER, "track", "TRCK"},
    {"ICMT", SF_STR_COMMENT, "comment", "COMM"},
}};

constexpr const char* TrackId = "ITRK";
// Where ffmpeg puts the track.
constexpr const char* PartId = "IPRT";
// The body of a bext chunk starts with the description, a field of this fixed length in which NULs
// follow a shorter text.
constexpr std::size_t BroadcastDescriptionBytes = 256;

// The text as UTF-16, none when it is not valid UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
std::optional<std::u16string> FromUtf8(const std::string& bytes) {
    std::u16string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const utf8::Character character = utf8::FirstCharacter(std::string_view(bytes).substr(at));
        if (character.length == 0) {
            return std::nullopt;
        }
        char32_t code = character.code;
        // A character past U+FFFF takes two UTF-16 units: U+1F600 leaves 0xF600, whose upper bits
        // give 0xD83D and whose low ten give 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (code >> 10U));
            text += static_cast<char16_t>(0xDC00 + (code & 0x3FFU));
        } else {
            text += static_cast<char16_t>(code);
        }
        at += character.length;
    }
    return text;
}

std::u16string FromLatin1(const std::string& bytes) {
    std::u16string text;
    for (const char byte : bytes) {
        // Without the unsigned step, byte E9 would become FFE9 where char is signed, instead of
        // U+00E9.
        text += static_cast<char16_t>(static_cast<unsigned char>(byte));
    }
    return text;
}

// One invalid byte anywhere makes the whole text Latin-1, so encodings are never mixed within a
// field.
std::u16string Decode(const std::string& bytes) {
    return FromUtf8(bytes).value_or(FromLatin1(bytes));
}

std::string YearOrDate(const std::string& date) {
    // The size is tested first because begin() + 4 must not pass the end. "2024-05-01" gives
    // "2024", while "May 2024" is kept whole.
    const bool year = date.size() >= 4 && std::all_of(date.begin(), date.begin() + 4, [](char c) {
                          return std::isdigit(static_cast<unsigned char>(c)) != 0;
                      });
    return year ? date.substr(0, 4) : date;
}

std::string UpToNul(const std::string& bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

// One field as the file holds it.
struct FieldText {
    std::string text;        // up to its NUL; empty when it is too long to carry
    std::uint64_t bytes = 0; // its length, without the NUL
};

// The fields of every LIST/INFO chunk, the first of each id, each read only as far as it can be carried.
std::map<std::string, FieldText> InfoTexts(int descriptor, const RiffLayout& layout) {
    std::map<std::string, FieldText> fields;
    for (const RiffChunk& list : layout.chunks) {
        if (list.id != "LIST" || ChunkBytes(descriptor, list, 4) != "INFO") {
            continue;
        }
        for (const RiffChunk& field : ListChunks(descriptor, list)) {
            if (fields.contains(field.id)) {
                continue;
            }
            // The byte beyond the limit shows whether a text of exactly 65536 bytes is closed by a
            // NUL there; if so, it is still carried.
            const std::string start = ChunkBytes(descriptor, field, MostFieldBytes + 1);
            if (start.find('\0') != std::string::npos || field.size <= MostFieldBytes) {
                fields[field.id] = {UpToNul(start), UpToNul(start).size()};
                continue;
            }
            // Only the last byte of an overlong field is read, to keep a closing NUL out of the
            // length: 70000 bytes ending in one are reported as 69999.
            const bool ended =
                ChunkBytes(descriptor, {"", field.offset + field.size - 1, 1}, 1) == std::string(1, '\0');
            fields[field.id] = {"", field.size - (ended ? 1 : 0)};
        }
    }
    return fields;
}

std::string TooLong(const char* name, std::uint64_t bytes) {
    return std::string(name) + " (" + std::to_string(bytes) + " bytes; a field is carried up to " +
           std::to_string(MostFieldBytes) + ")";
}

WaveTags RiffTags(int descriptor, const RiffLayout& layout) {
    std::map<std::string, FieldText> fields = InfoTexts(descriptor, layout);
    if (!fields.contains(TrackId) && fields.contains(PartId)) {
        // The loop below looks the track up under ITRK, hence the copy. An ITRK that is present,
        // even an empty one, keeps IPRT out.
        fields[TrackId] = fields[PartId];
    }
    WaveTags tags;
    for (const InfoField& info : InfoFields) {
        // An id the file lacks yields an empty text of 0 bytes here, which adds nothing to either
        // list.
        FieldText field = fields[info.id];
        // An empty text with a length above the limit is how InfoTexts marks a field it did not
        // keep.
        if (field.text.empty() && field.bytes > MostFieldBytes) {
            tags.leftOut.push_back(TooLong(info.name, field.bytes));
            continue;
        }
        if (info.type == SF_STR_DATE) {
            field.text = YearOrDate(field.text);
        } else if (info.type == SF_STR_COMMENT && field.bytes == 0) {
            // A comment that is missing or empty gives way to bext; one that was too long has
            // already been listed as left out and does not.
            const auto bext = std::find_if(layout.chunks.begin(), layout.chunks.end(),
                                           [](const RiffChunk& chunk) { return chunk.id == "bext"; });
            if (bext != layout.chunks.end()) {
                field.text = UpToNul(ChunkBytes(descriptor, *bext, BroadcastDescriptionBytes));
            }
        }
        if (!field.text.empty()) {
            tags.carried.push_back({info.name, info.frame, Decode(field.text)});
        }
    }
    return tags;
}

std::string BroadcastDescription(SNDFILE* file) {
    SF_BROADCAST_INFO broadcast{};
    if (sf_command(file, SFC_GET_BROADCAST_INFO, &broadcast, sizeof broadcast) != SF_TRUE) {
        return {};
    }
    // A description that fills its whole array has no NUL, so the array's size bounds the search.
    return {broadcast.description, strnlen(broadcast.description, sizeof broadcast.description)};
}

// What libsndfile reads of a file that is no RIFF WAVE file.
WaveTags SoundFileTags(SNDFILE* file) {
    WaveTags tags;
    for (const InfoField& info : InfoFields) {
        const char* found = sf_get_string(file, info.type);
        std::string text = found != nullptr ? found : "";
        if (info.type == SF_STR_DATE) {
            text = YearOrDate(text);
        } else if (info.type == SF_STR_COMMENT && text.empty()) {
            text = BroadcastDescription(file);
        }
        if (!text.empty()) {
            tags.carried.push_back({info.name, info.frame, Decode(text)});
        }
    }
    return tags;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : ", ") + part;
    }
    return joined;
}

} // namespace

// Only a regular file gets a layout, so a WAV read from a FIFO has its texts taken from
// libsndfile.
WaveTags ReadWaveTags(const WaveReader& input) {
    return input.layout() ? RiffTags(input.descriptor(), *input.layout()) : SoundFileTags(input.sound());
}

std::string TagsLine(const WaveTags& tags) {
    if (tags.carried.empty() && tags.leftOut.empty()) {
        return {};
    }
    std::vector<std::string> names;
    for (const WaveTag& tag : tags.carried) {
        names.push_back(tag.name);
    }
    // With one overlong title and nothing else, the line reads "tags carried: none; left out:
    // title (70000 bytes; a field is carried up to 65536)".
    const std::string line = "tags carried: " + (names.empty() ? std::string("none") : Joined(names));
    return tags.leftOut.empty() ? line : line + "; left out: " + Joined(tags.leftOut);
}

} // namespace vantrel::encoders
