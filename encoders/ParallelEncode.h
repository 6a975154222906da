#pragma once

#include "EncodeSettings.h"
#include "FrameJoin.h"
#include "Mp3Stream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::encoders {

class PendingOutput;
class Progress;
class WaveReader;

// How an input is cut into stretches that LAME instances encode side by side.
struct ChunkPlan {
    int threads = 1;
    int frameSamples = 0;     // samples in one MP3 frame: 1152, or 576 below 32 kHz
    std::int64_t samples = 0; // in the input
    // The frame each chunk's stretch starts on, on the grid a single encoder would use: the first 0, each stretch
    // ending where the next begins and the last at the input's end.
    std::vector<std::int64_t> starts;
    // Where each chunk after the first may join the chunk before it: from `back` frames before its start, which its
    // encoder reaches after a warm-up and a lead-in on the audio before it, to `ahead` frames into its stretch.
    JoinReach reach;

    int chunks() const { return static_cast<int>(starts.size()); }
};

// None when one LAME instance should encode the input as it always has: one thread, an input that cannot be read
// again at any frame (a pipe), a samplerate LAME changes, or an input too short for the split to pay.
std::optional<ChunkPlan> PlanChunks(const WaveReader& input, const StreamFormat& format,
                                    const EncodeSettings& settings);

// How the chunks came together.
struct JoinCounts {
    std::int64_t samples = 0; // of the input, encoded
    int joined = 0;           // chunks joined to the one before them
    int ranOn = 0;            // of those and the dropped ones, chunks that joined nowhere in the reach of their start
    int dropped = 0;          // chunks that joined nowhere: the chunk before them ran on through their stretch
    std::int64_t ranOnSamples = 0; // input samples encoded by chunks that ran on past their own stretch
    std::vector<std::int64_t> joinFrames; // the first frame each joined chunk gives, in order
};

// Encodes the input chunk by chunk on the plan's threads, each reading the file the input opened, and writes the
// joined stream to the output in order, the whole stream's tag frame first. A chunk that does not join the one
// before it near its start lets that one's encoder run on and joins it further along, or is dropped when it joins
// nowhere: no chunk's work is ever thrown away for want of a join. Throws Failure like the single encoder.
JoinCounts EncodeInChunks(const WaveReader& input, const StreamFormat& format, const ChunkPlan& plan,
                          const EncodeSettings& settings, PendingOutput& output, Progress& progress);

} // namespace vantrel::encoders
