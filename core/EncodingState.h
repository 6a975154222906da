#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

enum class EncoderKind { L3ENC, TOMPG };

// The choices for the next encoding. Start-up fills the two tables and sets their selections.
struct EncodingState {
    std::string InputPath;
    std::string OutputPath;
    EncoderKind Encoder = EncoderKind::L3ENC;
    std::string L3EncPath;
    std::string TOMPGPath;
    std::vector<std::string> BitrateEntries;
    std::int16_t BitrateIndex = -1;
    std::vector<std::string> SamplerateEntries;
    std::int16_t SamplerateIndex = -1;
};

} // namespace vantrel
