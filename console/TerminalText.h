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
// text on the screen. Bytes are taken as UTF-8; a character split between two writes is joined again.
class TerminalText {
public:
    // Only the newest lines are kept, so that a program that never stops talking cannot fill the memory.
    explicit TerminalText(std::size_t maxLines = 5000);

    void feed(std::string_view bytes);

    std::size_t lineCount() const { return lines_.size(); }
    // The line as UTF-8.
    std::string line(std::size_t index) const;
    // The first line that changed since the last call (lineCount() when none did); a line that scrolled out of the
    // kept ones counts as a change of the whole text (0).
    std::size_t takeFirstChanged();

private:
    enum class Escape { None, Start, Csi, String, StringEnd };

    void put(char32_t character);
    void lineFeed();
    void touch(std::size_t index);
    void control(unsigned char byte);

    std::size_t maxLines_;
    std::deque<std::u32string> lines_{std::u32string{}};
    std::size_t column_ = 0;
    std::size_t firstChanged_ = 0;
    Escape escape_ = Escape::None;
    char32_t pending_ = 0;  // the bits of a UTF-8 sequence read so far
    int continuations_ = 0; // the continuation bytes it still needs
};

} // namespace vantrel::console
