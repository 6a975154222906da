#include "Tables.h"

namespace vantrel {

const std::vector<std::string>& BitrateTable() {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> entries;
        for (int k = 0; k < 20; ++k) {
            entries.push_back(' ' + std::to_string((k + 1) * 8));
        }
        return entries;
    }();
    return table;
}

const std::vector<std::string>& SamplerateTable() {
    static const std::vector<std::string> table{"8000", "11500", "22000", "32000", "44100"};
    return table;
}

std::string OutputNameFor(const std::string& inputPath) {
    // Paths are UTF-8 here: a character is a lead byte with its continuation bytes, and cutting inside one would
    // leave a name that is no valid text. A text of fewer than three characters loses all of them.
    std::size_t kept = inputPath.size();
    for (int characters = 0; characters < 3 && kept > 0; ++characters) {
        do {
            --kept;
        } while (kept > 0 && (static_cast<unsigned char>(inputPath[kept]) & 0xC0) == 0x80);
    }
    return inputPath.substr(0, kept) + "mp3";
}

} // namespace vantrel
