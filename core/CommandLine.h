#pragma once

#include "EncodingState.h"

#include <string>
#include <vector>

namespace vantrel {

// The argument vectors the encoders receive, each path one whole argument:
// L3ENC [path, input, output, "-br", "128000", "-sr", "44100"], TOMPG [path, input, output, "-B64"].
std::vector<std::string> L3EncArguments(const EncodingState& state);
std::vector<std::string> TOMPGArguments(const EncodingState& state);

} // namespace vantrel
