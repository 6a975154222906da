#include "UriList.h"

#include <algorithm>
#include <vector>

namespace vantrel {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Scheme and host names are compared without regard to ASCII case.
bool SameLetters(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Spaces and tabs around an entry are layout: a name that has them at its ends carries them escaped.
std::string Trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> Entries(std::string list) {
    // Some X programs end the data of a selection with a NUL.
    while (!list.empty() && list.back() == '\0') {
        list.pop_back();
    }
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        std::string line = list.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        line = Trimmed(line);
        if (!line.empty() && line.front() != '#') {
            entries.push_back(std::move(line));
        }
        start = end + 1;
    }
    return entries;
}

// The length of the scheme an entry starts with (RFC 3986: a letter, then letters, digits, '+', '-', '.'), up to
// the colon after it; 0 when it starts with none.
std::size_t SchemeLength(const std::string& entry) {
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (entry.empty() || !isLetter(entry.front())) {
        return 0;
    }
    std::size_t length = 1;
    while (length < entry.size() && (isLetter(entry[length]) || (entry[length] >= '0' && entry[length] <= '9') ||
                                     entry[length] == '+' || entry[length] == '-' || entry[length] == '.')) {
        ++length;
    }
    return length < entry.size() && entry[length] == ':' ? length : 0;
}

bool IsFileUri(const std::string& entry) {
    return SchemeLength(entry) == 4 && SameLetters(entry.substr(0, 4), "file");
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = Lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A NUL would cut the path short at the system's door, and a slash inside one name would make it another path.
std::optional<std::string> Decoded(const std::string& path) {
    std::string bytes;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            bytes += path[i];
            continue;
        }
        const int high = i + 1 < path.size() ? HexValue(path[i + 1]) : -1;
        const int low = i + 2 < path.size() ? HexValue(path[i + 2]) : -1;
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0' || byte == '/') {
            return std::nullopt;
        }
        bytes += byte;
        i += 2;
    }
    return bytes;
}

std::optional<std::string> LocalPath(const std::string& uri, const std::string& thisHost) {
    if (!IsFileUri(uri) || std::any_of(uri.begin(), uri.end(), IsControl) ||
        uri.find_first_of("?#") != std::string::npos) {
        return std::nullopt;
    }
    std::string path = uri.substr(5);
    if (path.starts_with("//")) {
        const std::size_t slash = path.find('/', 2);
        const std::string host = path.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && !SameLetters(host, "localhost") && (thisHost.empty() || !SameLetters(host, thisHost))) {
            return std::nullopt;
        }
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    if (!path.starts_with('/')) {
        return std::nullopt;
    }
    return Decoded(path);
}

} // namespace

std::optional<std::string> SingleLocalPath(const std::string& list, const std::string& thisHost) {
    const std::vector<std::string> entries = Entries(list);
    if (entries.size() != 1) {
        return std::nullopt;
    }
    return LocalPath(entries.front(), thisHost);
}

bool WrittenAsUris(const std::string& text) {
    const std::vector<std::string> entries = Entries(text);
    return std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
        const std::size_t scheme = SchemeLength(entry);
        return IsFileUri(entry) || (scheme > 0 && entry.compare(scheme, 2, ":/") == 0);
    });
}

} // namespace vantrel
