#include "CommandLine.h"

#include <charconv>

namespace vantrel {

namespace {

// The selected entry of a list; no selection, or one past the end, gives the empty text.
std::string EntryAt(const std::vector<std::string>& entries, std::int16_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) {
        return {};
    }
    return entries[static_cast<std::size_t>(index)];
}

// The number of a bitrate entry without the space it is shown with.
std::string Digits(const std::string& entry) {
    const std::size_t first = entry.find_first_not_of(' ');
    return first == std::string::npos ? std::string{} : entry.substr(first);
}

} // namespace

std::vector<std::string> L3EncArguments(const EncodingState& state) {
    return {state.L3EncPath,
            state.InputPath,
            state.OutputPath,
            "-br",
            Digits(EntryAt(state.BitrateEntries, state.BitrateIndex)) + "000",
            "-sr",
            EntryAt(state.SamplerateEntries, state.SamplerateIndex)};
}

std::vector<std::string> TOMPGArguments(const EncodingState& state) {
    const std::string digits = Digits(EntryAt(state.BitrateEntries, state.BitrateIndex));
    int kbps = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), kbps);
    return {state.TOMPGPath, state.InputPath, state.OutputPath, "-B" + std::to_string(kbps / 2)};
}

} // namespace vantrel
