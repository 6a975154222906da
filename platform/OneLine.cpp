/*
 * Walks the text from the front and consumes one printable ASCII byte, one valid UTF-8 sequence or
 * one escaped unit per step. Utf8Length decides what above ASCII may stay, and AppendEscaped
 * writes what may not.
 */
#include "OneLine.h"

#include <cstdio>

namespace vantrel {

namespace {

// The length of the valid UTF-8 sequence at the start of `text` (overlong forms, surrogates and code points past
// U+10FFFF are not valid), or 0.
std::size_t Utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // These bound the second byte only; narrowing them by lead byte rules out overlong forms,
    // surrogates and values past U+10FFFF. ED A0 80, a surrogate, fails because ED caps the second
    // byte at 9F.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    // The size is tested before byte(1) is read, so a sequence cut off by the end of the text
    // gives 0.
    if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void AppendEscaped(std::string& line, unsigned char byte) {
    switch (byte) {
    case '\n':
        line += "\\n";
        return;
    case '\r':
        line += "\\r";
        return;
    case '\t':
        line += "\\t";
        return;
    case 0x1B:
        line += "\\e";
        return;
    default:
        // Room for a backslash, an x, two hex digits and the terminator.
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", byte);
        line += escape;
    }
}

} // namespace

std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        if (byte >= 0x20 && byte < 0x7F) {
            line += text.front();
            text.remove_prefix(1);
            continue;
        }
        const std::size_t length = byte >= 0x80 ? Utf8Length(text) : 0;
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) <= 0x9F;
        // An invalid byte is escaped alone and the scan resumes right after it, so E2 41 becomes
        // "\xe2A". A C1 control takes both its bytes: C2 9B becomes "\xc2\x9b".
        if (length == 0 || c1) {
            for (std::size_t i = 0; i < (c1 ? 2 : 1); ++i) {
                AppendEscaped(line, static_cast<unsigned char>(text[i]));
            }
            text.remove_prefix(c1 ? 2 : 1);
            continue;
        }
        line.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return line;
}

} // namespace vantrel
