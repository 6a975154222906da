#include "TerminalText.h"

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

} // namespace

TerminalText::TerminalText(std::size_t maxLines)
    : maxLines_(std::max<std::size_t>(maxLines, 1)) {}

void TerminalText::feed(std::string_view bytes) {
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        switch (escape_) {
        case Escape::None:
            break;
        case Escape::Start:
            // ESC [ opens a control sequence, ESC ] P X ^ _ a string up to BEL or ESC \; anything else is a
            // two-byte sequence and ends here.
            escape_ = b == '['                                                     ? Escape::Csi
                      : (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') ? Escape::String
                                                                                   : Escape::None;
            continue;
        case Escape::Csi:
            if (b >= 0x40 && b <= 0x7E) {
                escape_ = Escape::None;
            }
            continue;
        case Escape::String:
            if (b == Bell) {
                escape_ = Escape::None;
            } else if (b == EscapeByte) {
                escape_ = Escape::StringEnd;
            }
            continue;
        case Escape::StringEnd:
            escape_ = b == '\\' ? Escape::None : Escape::String;
            continue;
        }

        if (continuations_ > 0) {
            if ((b & 0xC0) == 0x80) {
                pending_ = pending_ << 6 | (b & 0x3F);
                if (--continuations_ == 0) {
                    put(pending_);
                }
                continue;
            }
            // A sequence cut short: what came so far stands for one unreadable character.
            continuations_ = 0;
            put(Replacement);
        }
        if (b < 0x20 || b == Delete) {
            control(b);
        } else if (b < 0x80) {
            put(b);
        } else if ((b & 0xE0) == 0xC0) {
            pending_ = b & 0x1F;
            continuations_ = 1;
        } else if ((b & 0xF0) == 0xE0) {
            pending_ = b & 0x0F;
            continuations_ = 2;
        } else if ((b & 0xF8) == 0xF0) {
            pending_ = b & 0x07;
            continuations_ = 3;
        } else {
            put(Replacement);
        }
    }
}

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
        column_ = (column_ / TabWidth + 1) * TabWidth;
        break;
    case EscapeByte:
        escape_ = Escape::Start;
        break;
    default:
        break;
    }
}

void TerminalText::put(char32_t character) {
    std::u32string& current = lines_.back();
    if (current.size() < column_) {
        current.resize(column_, U' ');
    }
    if (column_ < current.size()) {
        current[column_] = character;
    } else {
        current.push_back(character);
    }
    ++column_;
    touch(lines_.size() - 1);
}

// A pseudo-terminal turns "\n" into "\r\n" on its way out, so a line feed alone keeps the column as a terminal does.
void TerminalText::lineFeed() {
    lines_.emplace_back();
    touch(lines_.size() - 1);
    if (lines_.size() > maxLines_) {
        lines_.pop_front();
        firstChanged_ = 0;
    }
}

void TerminalText::touch(std::size_t index) {
    firstChanged_ = std::min(firstChanged_, index);
}

std::string TerminalText::line(std::size_t index) const {
    std::string text;
    for (const char32_t c : lines_.at(index)) {
        AppendUtf8(text, c);
    }
    return text;
}

std::size_t TerminalText::takeFirstChanged() {
    return std::exchange(firstChanged_, lines_.size());
}

} // namespace vantrel::console
