/*
 * Turns terminal output, fed in pieces of any size, into a bounded list of lines that can be read
 * back as UTF-8. feed() offers each byte first to the escape-sequence state, then to the UTF-8
 * decoder; control characters move the cursor, and put() writes decoded characters at column_ in
 * the last line. Both states outlive a call, so a sequence may be split between two feeds. Earlier
 * lines are never edited, only dropped from the top, and takeChanges() reports what moved or
 * changed since it was last called.
 */
#include "TerminalText.h"

#include <core/Utf8.h>

#include <algorithm>
#include <utility>

namespace vantrel::console {

namespace {

constexpr unsigned char Bell = 0x07;
constexpr unsigned char Backspace = 0x08;
constexpr unsigned char Tab = 0x09;
constexpr unsigned char LineFeed = 0x0A;
constexpr unsigned char VerticalTab = 0x0B;
constexpr unsigned char FormFeed = 0x0C;
constexpr unsigned char CarriageReturn = 0x0D;
constexpr unsigned char EscapeByte = 0x1B;
constexpr unsigned char Delete = 0x7F;
constexpr std::size_t TabWidth = 8;
constexpr char32_t Replacement = 0xFFFD;

// Each branch stores six bits per trailing byte: U+2026 takes the third one and becomes E2 80 A6.
void AppendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// C1 controls are dropped like C0 ones. A view takes the line and paragraph separators, and the noncharacters a
// text document uses as frame marks, as breaks of its own: they show as U+FFFD.
char32_t Shown(char32_t c) {
    if (c >= 0x80 && c <= 0x9F) {
        return 0;
    }
    // The last test catches the final two code points of every plane, such as U+FFFE and U+1FFFF.
    if (c == 0x2028 || c == 0x2029 || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) {
        return Replacement;
    }
    return c;
}

} // namespace

TerminalText::TerminalText(Limits limits)
    : limits_(limits) {
    // limits_.characters stays as given: put() never drops the last line, so that line alone may
    // exceed it.
    limits_.lines = std::max<std::size_t>(limits_.lines, 1);
    limits_.columns = std::max<std::size_t>(limits_.columns, 1);
}

TerminalText::TerminalText()
    : TerminalText(Limits{}) {}

void TerminalText::feed(std::string_view bytes) {
    for (auto byte = bytes.begin(); byte != bytes.end(); ++byte) {
        const auto b = static_cast<unsigned char>(*byte);
        if (escaped(b)) {
            continue;
        }
        if (column_ >= limits_.columns && continuations_ == 0 && b >= 0x20 && b < Delete) {
            // Past the cut, plain text changes nothing until a control moves the cursor back.
            put(b);
            // Stops one byte early because the loop's ++byte follows. Bytes from 0x80 up end the
            // skip too, since they may start a sequence that decode() has to follow.
            byte =
                std::find_if(byte, bytes.end(),
                             [](char c) {
                                 return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= Delete;
                             }) -
                1;
            continue;
        }
        decode(b);
    }
}

void TerminalText::finish(std::string_view text) {
    // Must come before feed(text), which would otherwise swallow the text as part of the open
    // sequence.
    escape_ = Escape::None;
    if (continuations_ > 0) {
        continuations_ = 0;
        put(Replacement);
    }
    // A line can be cut and still empty: with 8 columns, a tab followed by "x" stores nothing but
    // sets the mark. An empty, uncut line is reused, so no blank line precedes the text.
    if (!lines_.back().text.empty() || lines_.back().cut) {
        lineFeed();
    }
    column_ = 0;
    feed(text);
}

// Whether the byte belongs to an escape sequence, which it then carries on or ends.
bool TerminalText::escaped(unsigned char b) {
    switch (escape_) {
    case Escape::None:
        return false;
    case Escape::Start:
        // ESC [ opens a control sequence, ESC ] P X ^ _ a string up to BEL or ESC \; anything else is a two-byte
        // sequence and ends here.
        escape_ = b == '['                                                     ? Escape::Csi
                  : (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') ? Escape::String
                                                                               : Escape::None;
        return true;
    case Escape::Csi:
        // Parameter bytes lie below this range, so in ESC [ 3 1 m only the "m" ends the sequence.
        if (b >= 0x40 && b <= 0x7E) {
            escape_ = Escape::None;
        }
        return true;
    case Escape::String:
        if (b == Bell) {
            escape_ = Escape::None;
        } else if (b == EscapeByte) {
            escape_ = Escape::StringEnd;
        }
        return true;
    case Escape::StringEnd:
        escape_ = b == '\\' ? Escape::None : Escape::String;
        return true;
    }
    return false;
}

void TerminalText::decode(unsigned char b) {
    if (continuations_ > 0) {
        // Only the first continuation byte has the lead's own range; later ones get the full
        // range. E2 80 41 fails at 41 and gives U+FFFD, then "A".
        if (b >= nextLow_ && b <= nextHigh_) {
            pending_ = utf8::Continued(pending_, b);
            nextLow_ = utf8::ContinuationLow;
            nextHigh_ = utf8::ContinuationHigh;
            if (--continuations_ == 0) {
                put(pending_);
            }
            return;
        }
        // A sequence cut short: what came so far stands for one unreadable character, and this byte starts anew.
        continuations_ = 0;
        put(Replacement);
    }
    if (b < 0x20 || b == Delete) {
        control(b);
        return;
    }
    const utf8::Lead lead = utf8::LeadOf(b);
    if (lead.length == 0) {
        put(Replacement);
    } else if (lead.length == 1) {
        put(b);
    } else {
        pending_ = lead.bits;
        continuations_ = lead.length - 1;
        nextLow_ = lead.low;
        nextHigh_ = lead.high;
    }
}

// Moving the cursor erases nothing: "99%", a carriage return and "OK" leave "OK%".
void TerminalText::control(unsigned char byte) {
    switch (byte) {
    case CarriageReturn:
        column_ = 0;
        break;
    case LineFeed:
    case VerticalTab:
    case FormFeed:
        lineFeed();
        break;
    case Backspace:
        column_ = column_ > 0 ? column_ - 1 : 0;
        break;
    case Tab:
        // Goes to the next multiple of 8, from column 3 to 8 and from 8 to 16, but never past the
        // limit. The gap is filled only when put() writes beyond the text.
        column_ = std::min((column_ / TabWidth + 1) * TabWidth, limits_.columns);
        break;
    case EscapeByte:
        escape_ = Escape::Start;
        break;
    default:
        break;
    }
}

void TerminalText::put(char32_t character) {
    const char32_t shown = Shown(character);
    if (shown == 0) {
        return;
    }
    Line& current = lines_.back();
    // The mark stays for the life of the line, even if a carriage return later lets its start be
    // overwritten.
    if (column_ >= limits_.columns) {
        current.cut = true;
        touch(lines_.size() - 1);
        return;
    }
    // Spaces count towards the character limit: "a", a tab and "b" add 7 of them before "b" lands
    // at index 8.
    if (current.text.size() < column_) {
        characters_ += column_ - current.text.size();
        current.text.resize(column_, U' ');
    }
    if (column_ < current.text.size()) {
        current.text[column_] = shown;
    } else {
        current.text.push_back(shown);
        ++characters_;
    }
    ++column_;
    touch(lines_.size() - 1);
    while (characters_ > limits_.characters && lines_.size() > 1) {
        dropOldest();
    }
}

// A pseudo-terminal turns "\n" into "\r\n" on its way out, so a line feed alone keeps the column as a terminal does.
void TerminalText::lineFeed() {
    lines_.emplace_back();
    touch(lines_.size() - 1);
    // Lines are added only here, one at a time, so a single drop restores the limit.
    if (lines_.size() > limits_.lines) {
        dropOldest();
    }
}

// Callers make sure that another line remains, because lines_.back() is used without a check.
void TerminalText::dropOldest() {
    characters_ -= lines_.front().text.size();
    lines_.pop_front();
    ++changes_.dropped;
    // Indices shift down with the lines: a change noted at 3 is now at 2.
    changes_.firstChanged = changes_.firstChanged > 0 ? changes_.firstChanged - 1 : 0;
}

void TerminalText::touch(std::size_t index) {
    changes_.firstChanged = std::min(changes_.firstChanged, index);
}

std::string TerminalText::line(std::size_t index) const {
    const Line& kept = lines_.at(index);
    std::string text;
    for (const char32_t c : kept.text) {
        AppendUtf8(text, c);
    }
    // Added only on reading, so the mark counts towards neither the column nor the character
    // limit.
    if (kept.cut) {
        text += CutMark;
    }
    return text;
}

TerminalText::Changes TerminalText::takeChanges() {
    return std::exchange(changes_, Changes{0, lines_.size()});
}

} // namespace vantrel::console
