#pragma once

#include <cstddef>
#include <string_view>

// UTF-8's rules of well-formed sequences, for all the code that reads bytes as UTF-8: the one-line form of messages,
// the console's view of an encoder's output, the encoders' tags. Header-only, so that these need no link to
// vantrel_core.
namespace vantrel::utf8 {

// The bytes after a lead byte lie in this range; only the second byte's is narrower, by the lead (Lead::low, high).
constexpr unsigned char ContinuationLow = 0x80;
constexpr unsigned char ContinuationHigh = 0xBF;

// What a lead byte starts. The range of the second byte is what rules out overlong forms (E0 80..9F, F0 80..8F),
// surrogates (ED A0..BF) and code points above U+10FFFF (F4 90..BF); C0 and C1 could only start overlong forms, and
// F5..FF code points above U+10FFFF, so they start nothing, like the continuation bytes.
struct Lead {
    std::size_t length = 0; // of the whole sequence; 0 when none starts with the byte
    unsigned char low = ContinuationLow;
    unsigned char high = ContinuationHigh;
    char32_t bits = 0; // the code point's bits that the lead byte carries
};

constexpr Lead LeadOf(unsigned char byte) {
    if (byte < 0x80) {
        return {1, ContinuationLow, ContinuationHigh, byte};
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2, ContinuationLow, ContinuationHigh, byte & 0x1FU};
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return {3, byte == 0xE0 ? static_cast<unsigned char>(0xA0) : ContinuationLow,
                byte == 0xED ? static_cast<unsigned char>(0x9F) : ContinuationHigh, byte & 0x0FU};
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        return {4, byte == 0xF0 ? static_cast<unsigned char>(0x90) : ContinuationLow,
                byte == 0xF4 ? static_cast<unsigned char>(0x8F) : ContinuationHigh, byte & 0x07U};
    }
    return {};
}

// The code point's bits so far, with those of the next continuation byte after them.
constexpr char32_t Continued(char32_t bits, unsigned char continuation) {
    return bits << 6U | (continuation & 0x3FU);
}

struct Character {
    std::size_t length = 0; // 0 when the text does not start with a valid sequence, a cut-short one included
    char32_t code = 0;
};

// The character that `text` starts with.
constexpr Character FirstCharacter(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const Lead lead = LeadOf(static_cast<unsigned char>(text.front()));
    if (lead.length == 0 || text.size() < lead.length) {
        return {};
    }
    char32_t code = lead.bits;
    for (std::size_t i = 1; i < lead.length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < (i == 1 ? lead.low : ContinuationLow) || byte > (i == 1 ? lead.high : ContinuationHigh)) {
            return {};
        }
        code = Continued(code, byte);
    }
    return {lead.length, code};
}

} // namespace vantrel::utf8
