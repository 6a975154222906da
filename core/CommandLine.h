#pragma once

#include "EncodingState.h"

#include <string>
#include <vector>

namespace vantrel {

// The argument vectors the encoders receive, each path one whole argument:
// L3ENC [path, input, output, "-br", "128000", "-sr", "44100"], TOMPG [path, input, output, "-B64"].
std::vector<std::string> L3EncArguments(const EncodingState& state);
std::vector<std::string> TOMPGArguments(const EncodingState& state);

// The command-line texts, made from the vectors so the two never drift:
// "C:\ENC\L3ENC.EXE C:\WAV\SONG.WAV C:\WAV\SONG.mp3 -br 128000 -sr 44100"
// "C:\ENC\TOMPG.EXE C:\WAV\SONG.WAV C:\WAV\SONG.mp3 -B64 " (with its trailing space)
std::string L3EncCommandLine(const EncodingState& state);
std::string TOMPGCommandLine(const EncodingState& state);

} // namespace vantrel
