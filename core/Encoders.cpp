/*
 * Keeps the fixed table of encoders and finds a row by kind or by token, so callers take names,
 * path field and argument builder from one place.
 */
#include "Encoders.h"

#include "CommandLine.h"

#include <algorithm>
#include <array>

namespace vantrel {

namespace {

// clang-format off
constexpr std::array<Encoder, 2> Table{{
    {EncoderKind::L3ENC, "L3ENC", "L3EncPath", "L3ENC.EXE", "Where is L3ENC.EXE?", "vantrel-l3enc",
     &EncodingState::L3EncPath, &L3EncArguments},
    {EncoderKind::TOMPG, "TOMPG", "TOMPGPath", "TOMPG.EXE", "Where is TOMPG.EXE?", "vantrel-tompg",
     &EncodingState::TOMPGPath, &TOMPGArguments},
}};
// clang-format on

} // namespace

std::span<const Encoder> Encoders() {
    return Table;
}

// Each EncoderKind needs a row in Table, because the search result is dereferenced without a check
// for the end.
const Encoder& EncoderOf(EncoderKind kind) {
    return *std::find_if(Table.begin(), Table.end(), [kind](const Encoder& encoder) { return encoder.kind == kind; });
}

const Encoder* EncoderByToken(std::string_view token) {
    const auto found =
        std::find_if(Table.begin(), Table.end(), [token](const Encoder& encoder) { return encoder.token == token; });
    return found == Table.end() ? nullptr : &*found;
}

} // namespace vantrel
