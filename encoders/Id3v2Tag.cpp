#include "Id3v2Tag.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace vantrel::encoders {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr unsigned char Latin1 = 0;
constexpr unsigned char Utf16 = 1;

void PutBigEndian(Bytes& bytes, std::uint32_t value, unsigned bitsPerByte) {
    for (int shift = 3; shift >= 0; --shift) {
        bytes.push_back(static_cast<unsigned char>(value >> (bitsPerByte * static_cast<unsigned>(shift)) &
                                                   ((1U << bitsPerByte) - 1)));
    }
}

bool Ascii(const std::u16string& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

// The text in the frame's encoding, little-endian after its byte order mark in UTF-16, as LAME writes it.
void PutText(Bytes& bytes, unsigned char encoding, const std::u16string& text) {
    if (encoding == Latin1) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return;
    }
    bytes.insert(bytes.end(), {0xFF, 0xFE});
    for (const char16_t unit : text) {
        bytes.insert(bytes.end(), {static_cast<unsigned char>(unit & 0xFFU), static_cast<unsigned char>(unit >> 8U)});
    }
}

void PutFrame(Bytes& frames, const std::string& id, const Bytes& body) {
    frames.insert(frames.end(), id.begin(), id.end());
    PutBigEndian(frames, static_cast<std::uint32_t>(body.size()), 8);
    frames.insert(frames.end(), {0, 0}); // no flags
    frames.insert(frames.end(), body.begin(), body.end());
}

Bytes FrameBody(const WaveTag& tag) {
    const unsigned char encoding = Ascii(tag.text) ? Latin1 : Utf16;
    Bytes body{encoding};
    if (tag.frame == "COMM") {
        // A language, then an empty description before the text, ended as the encoding ends a string.
        body.insert(body.end(), {'e', 'n', 'g'});
        PutText(body, encoding, {});
        body.insert(body.end(), encoding == Latin1 ? 1 : 2, 0);
    }
    PutText(body, encoding, tag.text);
    return body;
}

} // namespace

std::vector<unsigned char> Id3v2Tag(const std::vector<WaveTag>& tags) {
    if (tags.empty()) {
        return {};
    }
    // The encoder that made the MP3, as LAME names itself in its own tags.
    const std::string encoder =
        std::string("LAME ") + get_lame_os_bitness() + " version " + get_lame_version() + " (" + get_lame_url() + ")";
    Bytes frames;
    Bytes software{Latin1};
    software.insert(software.end(), encoder.begin(), encoder.end());
    PutFrame(frames, "TSSE", software);
    for (const WaveTag& tag : tags) {
        PutFrame(frames, tag.frame, FrameBody(tag));
    }
    // Version 2.3, no flags, and the size in seven bits a byte, so that no byte of it looks like a frame sync.
    Bytes tag{'I', 'D', '3', 3, 0, 0};
    PutBigEndian(tag, static_cast<std::uint32_t>(frames.size()), 7);
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

} // namespace vantrel::encoders
