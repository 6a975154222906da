/*
 * Carries the text tags of a sound file over into the bytes of an ID3v2 tag. ReadWaveTags()
 * fetches the strings through libsndfile and decodes them to UTF-16, the form in which they are
 * held between the two steps. Id3v2Tag() then hands them to a LAME instance of its own, which
 * serves only to lay out the tag and encodes no audio. Empty strings are dropped on reading, and
 * without tags the result is no bytes at all.
 */
#include "WaveTags.h"

#include "Failure.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

namespace vantrel::encoders {

namespace {

// Ties libsndfile's string type to the word used in messages and the ID3v2 frame the text goes
// into.
struct InfoField {
    int type;
    const char* name;
    const char* frame;
};

constexpr std::array<InfoField, 7> InfoFields{{
    {SF_STR_TITLE, "title", "TIT2"},
    {SF_STR_ARTIST, "artist", "TPE1"},
    {SF_STR_ALBUM, "album", "TALB"},
    {SF_STR_DATE, "date", "TYER"},
    {SF_STR_GENRE, "genre", "TCON"},
    {SF_STR_TRACKNUMBER, "track", "TRCK"},
    {SF_STR_COMMENT, "comment", "COMM"},
}};

constexpr char16_t ByteOrderMark = 0xFEFF;

// The text as UTF-16, none when it is not valid UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
std::optional<std::u16string> FromUtf8(const std::string& bytes) {
    std::u16string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // Continuation bytes (0x80 to 0xBF) cannot lead, 0xC0 and 0xC1 could only start overlong
        // forms, and 0xF5 upwards would pass U+10FFFF; all get length 0.
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                 : 0;
        if (length == 0 || at + length > bytes.size()) {
            return std::nullopt;
        }
        // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        char32_t code = length == 1 ? lead : lead & (0x7FU >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xC0U) != 0x80U) {
                return std::nullopt;
            }
            code = code << 6U | (next & 0x3FU);
        }
        // Indexed by length: the smallest code that needs that many bytes. E0 80 80 decodes to 0,
        // below 0x800, and is refused as overlong.
        constexpr std::array<char32_t, 5> Lowest{0, 0, 0x80, 0x800, 0x10000};
        if (code < Lowest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
            return std::nullopt;
        }
        if (code >= 0x10000) {
            // Splits the code into a surrogate pair of ten bits each: U+1F600 becomes 0xF600,
            // whose halves 0x3D and 0x200 give D83D DE00.
            code -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (code >> 10U));
            text += static_cast<char16_t>(0xDC00 + (code & 0x3FFU));
        } else {
            text += static_cast<char16_t>(code);
        }
        at += length;
    }
    return text;
}

std::u16string FromLatin1(const std::string& bytes) {
    std::u16string text;
    for (const char byte : bytes) {
        // Latin-1 bytes equal their code points. Without the unsigned step, a signed char 0xE9
        // would widen to 0xFFE9.
        text += static_cast<char16_t>(static_cast<unsigned char>(byte));
    }
    return text;
}

// The UTF-8 check has to come first because every byte string is valid Latin-1: a lone E9 fails it
// and becomes U+00E9.
std::u16string Decode(const std::string& bytes) {
    return FromUtf8(bytes).value_or(FromLatin1(bytes));
}

// Cuts "2021-05-03" to "2021", as TYER holds a four-digit year; a date that does not begin with
// four digits passes unchanged.
std::string YearOrDate(const std::string& date) {
    const bool year = date.size() >= 4 && std::all_of(date.begin(), date.begin() + 4, [](char c) {
                          return std::isdigit(static_cast<unsigned char>(c)) != 0;
                      });
    return year ? date.substr(0, 4) : date;
}

std::string BroadcastDescription(SNDFILE* file) {
    SF_BROADCAST_INFO broadcast{};
    if (sf_command(file, SFC_GET_BROADCAST_INFO, &broadcast, sizeof broadcast) != SF_TRUE) {
        return {};
    }
    // The description fills a fixed-size field that need not end in a zero, so the search for one
    // is bounded by the field.
    return {broadcast.description, strnlen(broadcast.description, sizeof broadcast.description)};
}

bool Ascii(const std::u16string& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

// LAME takes UTF-16 in the machine's byte order, marked as such, and ends at a zero unit.
std::vector<unsigned short> MarkedUtf16(const std::u16string& text) {
    std::vector<unsigned short> units{ByteOrderMark};
    units.insert(units.end(), text.begin(), text.end());
    units.push_back(0);
    return units;
}

// Text beyond ASCII goes in as UTF-16 even where Latin-1 could hold it. Comments need a call of
// their own because their frame also carries a language and a description.
void Add(lame_global_flags* lame, const WaveTag& tag) {
    int refused = 0;
    if (Ascii(tag.text)) {
        // Narrowing each unit to a char loses nothing, since all are below 0x80.
        const std::string text(tag.text.begin(), tag.text.end());
        refused = tag.frame == "COMM" ? id3tag_set_comment_latin1(lame, nullptr, "", text.c_str())
                                      : id3tag_set_textinfo_latin1(lame, tag.frame.c_str(), text.c_str());
    } else {
        const std::vector<unsigned short> text = MarkedUtf16(tag.text);
        // Even the empty description is passed as a byte order mark and a zero, in the same
        // encoding as the text.
        const std::vector<unsigned short> none = MarkedUtf16({});
        refused = tag.frame == "COMM" ? id3tag_set_comment_utf16(lame, nullptr, none.data(), text.data())
                                      : id3tag_set_textinfo_utf16(lame, tag.frame.c_str(), text.data());
    }
    if (refused != 0) {
        throw Failure("the MP3 encoder refuses the " + tag.name + " of the input as an ID3 tag");
    }
}

} // namespace

std::vector<WaveTag> ReadWaveTags(SNDFILE* file) {
    std::vector<WaveTag> tags;
    for (const InfoField& field : InfoFields) {
        const char* found = sf_get_string(file, field.type);
        std::string text = found != nullptr ? found : "";
        if (field.type == SF_STR_DATE) {
            text = YearOrDate(text);
        } else if (field.type == SF_STR_COMMENT && text.empty()) {
            // The broadcast extension's description stands in only when the file has no comment of
            // its own.
            text = BroadcastDescription(file);
        }
        if (!text.empty()) {
            tags.push_back({field.name, field.frame, Decode(text)});
        }
    }
    return tags;
}

std::vector<unsigned char> Id3v2Tag(const std::vector<WaveTag>& tags) {
    if (tags.empty()) {
        return {};
    }
    // The deleter closes the instance also when Add() throws.
    const std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
    if (!lame) {
        throw Failure("cannot start the MP3 encoder: out of memory");
    }
    // Resets the instance's tag data, so it has to precede the fields added below.
    id3tag_init(lame.get());
    id3tag_v2_only(lame.get());
    for (const WaveTag& tag : tags) {
        Add(lame.get(), tag);
    }
    // Called without a buffer, LAME gives the size the tag needs; the second call fills the
    // buffer, and its count trims the vector to what was written.
    std::vector<unsigned char> bytes(lame_get_id3v2_tag(lame.get(), nullptr, 0));
    bytes.resize(lame_get_id3v2_tag(lame.get(), bytes.data(), bytes.size()));
    return bytes;
}

std::string TagNames(const std::vector<WaveTag>& tags) {
    std::string names;
    for (const WaveTag& tag : tags) {
        names += (names.empty() ? "" : ", ") + tag.name;
    }
    return names;
}

} // namespace vantrel::encoders
