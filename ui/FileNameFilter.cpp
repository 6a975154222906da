#include "FileNameFilter.h"

#include <cstddef>

namespace vantrel {
namespace {

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (folded(a[i]) != folded(b[i]))
            return false;
    }
    return true;
}

// Names are UTF-8: "?" stands for one character, which may take several bytes.
std::size_t characterLength(std::string_view text, std::size_t at) {
    std::size_t length = 1;
    while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

bool wildcardMatch(std::string_view name, std::string_view pattern) {
    constexpr std::size_t none = std::string_view::npos;
    std::size_t n = 0;
    std::size_t p = 0;
    // Where the last "*" stood in the pattern, and how much of the name it covers so far.
    std::size_t starPattern = none;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = ++p;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += characterLength(name, n);
        } else if (p < pattern.size() && folded(pattern[p]) == folded(name[n])) {
            ++p;
            ++n;
        } else if (starPattern != none) {
            starName += characterLength(name, starName);
            n = starName;
            p = starPattern;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesPattern(std::string_view fileName, std::string_view pattern) {
    if (wildcardMatch(fileName, pattern))
        return true;
    return pattern.ends_with(".*") && wildcardMatch(fileName, pattern.substr(0, pattern.size() - 2));
}

bool listsPrograms(std::string_view pattern) {
    return sameIgnoringCase(pattern, "*.exe");
}

bool listedUnder(std::string_view pattern, std::string_view fileName, bool executable) {
    return matchesPattern(fileName, pattern) || (executable && listsPrograms(pattern));
}

} // namespace vantrel
