#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::console {

// What the success notice says when the bundled encoders wrote another format than the one asked for, read from the
// line in which they said so: "Written at 128 kbit/s: 144 kbit/s cannot be stored at 44100 Hz", or "Written at
// 22050 Hz: MPEG audio cannot store 22000 Hz". None for any other line.
std::optional<std::string> WrittenFormatNote(std::string_view line);

} // namespace vantrel::console
