#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The text as it may go into a one-line message on a terminal or in a log: every control character (C0, DEL, C1)
// and every byte that is not part of valid UTF-8 is written as an escape ("\n", "\e", "\x9b"), so that a path
// holding a newline or an escape sequence can neither break the line nor drive the terminal. Valid UTF-8 other than
// that, backslashes included, is kept as it is.
std::string OneLine(std::string_view text);

} // namespace vantrel
