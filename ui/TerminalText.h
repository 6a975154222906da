#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace vantrel::console {

// What a program wrote to its terminal, as plain lines of text: the way a console window shows a command-line
// encoder's progress. Carriage return, backspace, tab and line feed move the cursor as a terminal does, and later
// text overwrites what stands under the cursor, so "\r42%" updates a line in place. Escape sequences (colours,
// cursor moves, titles) and other control characters are dropped: nothing the program writes can do more than put
// text on the screen. Bytes are taken as UTF-8; a character split between two writes is joined again, and what is
// not UTF-8 (an overlong form, a lone byte) or would break a line where no line feed did (U+2028, U+2029) shows as
// U+FFFD.
class TerminalText {
public:
    struct Limits {
        std::size_t lines = 5000;
        std::size_t columns = 4096;       // a longer line is cut there and ends in CutMark
        std::size_t characters = 1 << 20; // in all the lines kept
    };

    static constexpr std::string_view CutMark = "\u2026 [cut]";

    // Only the newest lines are kept, so that a program that never stops talking cannot fill the memory.
    explicit TerminalText(Limits limits);
    TerminalText();

    void feed(std::string_view bytes);
    // The program has ended: whatever it left unfinished (an escape sequence, a character cut short) is dropped, and
    // `text` (UTF-8 of our own, shorter than a line) stands whole on a line of its own.
    void finish(std::string_view text);

    std::size_t lineCount() const { return lines_.size(); }
    // The line as UTF-8.
    std::string line(std::size_t index) const;

    // What changed since the last call: how many lines scrolled out at the top, and the first of the lines now kept
    // that changed (lineCount() when none did).
    struct Changes {
        std::size_t dropped = 0;
        std::size_t firstChanged = 0;
    };
    Changes takeChanges();

private:
    enum class Escape { None, Start, Csi, String, StringEnd };

    struct Line {
        std::u32string text;
        bool cut = false;
    };

    bool escaped(unsigned char byte);
    void decode(unsigned char byte);
    void put(char32_t character);
    void lineFeed();
    void dropOldest();
    void touch(std::size_t index);
    void control(unsigned char byte);

    Limits limits_;
    std::deque<Line> lines_{Line{}};
    std::size_t characters_ = 0;
    std::size_t column_ = 0;
    Changes changes_;
    Escape escape_ = Escape::None;
    char32_t pending_ = 0;          // the bits of a UTF-8 sequence read so far
    std::size_t continuations_ = 0; // the continuation bytes it still needs
    unsigned char nextLow_ = 0x80;  // the range the next continuation byte must lie in, which rules out overlong
    unsigned char nextHigh_ = 0xBF; // forms, surrogates and code points above U+10FFFF
};

} // namespace vantrel::console
