/*
 * Decides whether a file name belongs under a filter entry by walking name and pattern once from
 * the left, going back only to the last star. ListedUnder adds executables to what the pattern
 * itself matches.
 */
#include "FileNameFilter.h"

#include <cstddef>

namespace vantrel {
namespace {

// Bytes outside A to Z come back unchanged, so the bytes of a multi-byte UTF-8 character are
// compared exactly.
char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Folded(a[i]) != Folded(b[i])) {
            return false;
        }
    }
    return true;
}

// Names are UTF-8: "?" stands for one character, which may take several bytes.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    // Starts at one, so the matching loop moves forward even on a stray continuation byte.
    std::size_t length = 1;
    while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) {
        ++length;
    }
    return length;
}

bool WildcardMatch(std::string_view name, std::string_view pattern) {
    constexpr std::size_t NoStar = std::string_view::npos;
    std::size_t n = 0;
    std::size_t p = 0;
    // Where the last "*" stood in the pattern, and how much of the name it covers so far.
    std::size_t starPattern = NoStar;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = ++p;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharacterLength(name, n);
        } else if (p < pattern.size() && Folded(pattern[p]) == Folded(name[n])) {
            ++p;
            ++n;
        } else if (starPattern != NoStar) {
            // The last star takes one more character and matching resumes behind it. For "*ab" and
            // "aab", "b" fails at the second "a", the star covers the first, and "ab" fits the
            // rest.
            starName += CharacterLength(name, starName);
            n = starName;
            p = starPattern;
        } else {
            return false;
        }
    }
    // With the name used up, only stars can still match, each covering nothing.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

bool MatchesPattern(std::string_view fileName, std::string_view pattern) {
    if (WildcardMatch(fileName, pattern)) {
        return true;
    }
    // "*.*" fails on "README" for want of a dot, then "*" matches it.
    return pattern.ends_with(".*") && WildcardMatch(fileName, pattern.substr(0, pattern.size() - 2));
}

bool ListsPrograms(std::string_view pattern) {
    return SameIgnoringCase(pattern, "*.exe");
}

bool ListedUnder(std::string_view pattern, std::string_view fileName, bool executable) {
    return MatchesPattern(fileName, pattern) || (executable && ListsPrograms(pattern));
}

} // namespace vantrel
