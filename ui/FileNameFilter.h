#pragma once

#include <string_view>

namespace vantrel {

// File name patterns as the Windows file dialogs match them, so that the filter entries of the dialogs keep their
// meaning: "*" and "?" are wildcards, letters match in either case ("*.wav" matches SONG.WAV), and a pattern ending
// in ".*" also matches a name without a dot ("*.*" is every file). Only ASCII letters are folded.
bool MatchesPattern(std::string_view fileName, std::string_view pattern);

// Whether a filter entry with this pattern lists programs: "*.exe", in any case.
bool ListsPrograms(std::string_view pattern);

// Whether a file is listed under a filter entry with this pattern. Under "*.exe" every executable file is listed as
// well: an encoder built for Linux has no ".exe" ending.
bool ListedUnder(std::string_view pattern, std::string_view fileName, bool executable);

} // namespace vantrel
