#pragma once

#include "FrameJoin.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel::encoders {

// How much of the audio before its start a chunk's encoder hears, in seconds: where two encoders that started apart
// can hand over varies with the audio, and a join found within the lead-in costs nothing, while the run-on that
// stands in for it when none is found can start only once both chunks are done. 3 s finds a join in reach at 95 % or
// more of the chunk starts of the inputs measured (bench/encode/README.md).
inline constexpr double ChunkLeadSeconds = 3;

// How the work is spread; an encoder program reads it from the environment.
struct EncodeSettings {
    int threads = 1;
    // Cuts every input long enough into chunks of this length, for measuring chunk lengths; none lets the input's
    // length and the threads decide.
    std::optional<double> chunkSeconds;
    // Where chunks look for a join near their start, and how wide each further window is when they run on.
    JoinReach reach = DefaultJoinReach;
    // How much audio before its start each chunk's encoder hears, in seconds; the reach back grows to cover it.
    double leadSeconds = ChunkLeadSeconds;
    // Ends the run with a line that counts the joins, for measuring.
    bool reportJoins = false;
    // Called with the input frames encoded so far, on the thread that called Encode, whenever the progress is
    // looked at.
    std::function<void(std::int64_t)> onProgress;
    // Called, from any thread, with each stretch of input samples [from, to) a chunk's encoder is given.
    std::function<void(std::int64_t, std::int64_t)> onEncoded;
};

} // namespace vantrel::encoders
