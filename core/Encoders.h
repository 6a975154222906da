#pragma once

#include "EncodingState.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Everything the program knows of one encoder, in one row. Adding an encoder means a row here, an argument builder
// in CommandLine.h, a field for its path in EncodingState and an option button on the main window.
struct Encoder {
    EncoderKind kind;
    std::string_view token;       // "L3ENC": stored as "DefaultEncoder", and what its window calls it
    std::string_view settingName; // "L3EncPath": where its path is stored
    std::string_view programName; // "L3ENC.EXE": the program the locate dialog asks for
    std::string_view locateTitle; // "Where is L3ENC.EXE?"
    std::string_view bundledName; // "vantrel-l3enc": the encoder of this kind that comes with Vantrel
    std::string EncodingState::*path;
    std::vector<std::string> (*arguments)(const EncodingState&);
};

// Every encoder, the default first.
std::span<const Encoder> Encoders();
const Encoder& EncoderOf(EncoderKind kind);
// The encoder a stored token names; none for any other text.
const Encoder* EncoderByToken(std::string_view token);

} // namespace vantrel
