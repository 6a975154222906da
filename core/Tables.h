#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

inline constexpr std::int16_t DefaultBitrateIndex = 15;   // " 128"
inline constexpr std::int16_t DefaultSamplerateIndex = 4; // "44100"

// " 8", " 16", ... " 160": each entry carries its leading space.
const std::vector<std::string>& BitrateTable();
// "8000", "11500", "22000", "32000", "44100"
const std::vector<std::string>& SamplerateTable();

// The input path without its last three characters, followed by "mp3". A character is one UTF-8 sequence; an input
// of fewer than three characters gives "mp3" alone.
std::string OutputNameFor(const std::string& inputPath);

} // namespace vantrel
