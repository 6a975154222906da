#pragma once

#include "Mp3Stream.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace vantrel::encoders {

struct EncodeSettings;
class PendingOutput;
class Progress;
class WaveReader;

// How an input is cut into stretches that LAME instances encode side by side.
struct ChunkPlan {
    int threads = 1;
    int frameSamples = 0;         // samples in one MP3 frame: 1152, or 576 below 32 kHz
    std::int64_t samples = 0;     // in the input
    std::int64_t chunkFrames = 0; // MP3 frames each chunk stands for; the last one takes the rest
    int chunks = 0;
};

// None when one LAME instance should encode the input as it always has: one thread, an input that cannot be read
// again at any frame (a pipe), a samplerate LAME changes, or an input too short for the split to pay.
std::optional<ChunkPlan> PlanChunks(const WaveReader& input, const StreamFormat& format,
                                    const EncodeSettings& settings);

// Two neighbouring chunks found no frame where they join without moving main data; the caller encodes the input
// with one instance instead.
class JoinFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Encodes the input chunk by chunk on the plan's threads, each reading the file the input opened, and writes the
// joined stream to the output in order, the whole stream's tag frame first. Gives the input's samples encoded.
// Throws Failure like the single encoder, and JoinFailure.
std::int64_t EncodeInChunks(const WaveReader& input, const StreamFormat& format, const ChunkPlan& plan,
                            PendingOutput& output, Progress& progress);

} // namespace vantrel::encoders
