/*
 * Walks the text from the front, copying printable ASCII and whole UTF-8 characters and passing
 * other bytes to AppendEscaped(). Each round removes at least one byte, so the loop ends on
 * malformed input too.
 */
#include "OneLine.h"

#include <core/Utf8.h>

#include <cstdio>

namespace vantrel {

namespace {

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
        // Holds a backslash, "x", two hex digits and the terminating NUL.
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
        const std::size_t length = byte >= 0x80 ? utf8::FirstCharacter(text).length : 0;
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) <= 0x9F;
        // A C1 control is escaped as both its bytes, so C2 9B becomes "\xc2\x9b". Otherwise one
        // byte is taken, and decoding resumes at the next.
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
