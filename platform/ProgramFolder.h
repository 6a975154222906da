#pragma once

#include <core/EncodingState.h>

#include <string>

namespace vantrel {

// The folder that holds the running program (links resolved): the build folder, or the installed bin folder.
std::string ProgramFolder();

// The encoder of that kind that comes with Vantrel (vantrel-l3enc, vantrel-tompg) when an executable one lies in
// the program's folder; the empty text when none does.
std::string BundledEncoder(EncoderKind kind);

} // namespace vantrel
