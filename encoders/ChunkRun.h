#pragma once

#include "FrameJoin.h"
#include "Mp3Stream.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vantrel::encoders {

class WaveReader;

// The cores a chunked encode keeps busy. A chunk that runs on, on the writer's thread, goes before the workers, so
// that it is never slower than one encoder alone however many chunks wait to be encoded.
class Cores {
public:
    explicit Cores(int count);

    // Waits for a free core; `first` goes before every worker waiting.
    void take(bool first);
    void give();

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
    int firstWaiting_ = 0;
};

// A core taken from the moment it is made until it goes.
class CoreHeld {
public:
    CoreHeld(Cores& cores, bool first)
        : cores_(cores) {
        cores_.take(first);
    }
    CoreHeld(const CoreHeld&) = delete;
    CoreHeld& operator=(const CoreHeld&) = delete;
    ~CoreHeld() { cores_.give(); }

private:
    Cores& cores_;
};

// What every chunk's encoder shares.
struct ChunkInput {
    const WaveReader& input;
    StreamFormat format;
    int frameSamples = 0;
    std::int64_t samples = 0; // in the input
    Cores& cores;
    // Told each stretch of input samples an encoder is given, from its thread.
    const std::function<void(std::int64_t, std::int64_t)>& onEncoded;
};

// One LAME instance encoding the input from a frame of the single encoder's grid on, for as long as it is asked to:
// its whole frames can be joined while it goes on, and it flushes only at the input's end.
class ChunkRun {
public:
    // Throws InputChanged when the input can no longer be opened.
    ChunkRun(const ChunkInput& shared, std::int64_t firstFrame, StreamPart part);

    // Encodes a block at a time, each on a core taken `first` or not, until the stream's whole frames reach past
    // `frame` or the input is all encoded. After each block, `each` hears the samples it covered and says whether to
    // go on.
    void runPast(std::int64_t frame, bool first, const std::function<bool(std::int64_t, std::int64_t)>& each);

    ChunkStream& stream() { return stream_; }
    // The tag frame LAME keeps for its stream; its counts describe only what it has encoded so far.
    std::vector<unsigned char> tagFrame() const { return lame_.tagFrame(); }
    int encoderDelay() const { return lame_.encoderDelay(); }

private:
    void add(std::span<const unsigned char> bytes, bool ended);

    const ChunkInput& shared_;
    std::unique_ptr<WaveReader> reader_;
    Mp3Stream lame_;
    ChunkStream stream_;
    std::int64_t position_; // the next input sample
    StreamPart part_;
    bool started_ = false;
    std::size_t placeholder_ = 0; // bytes of the tag frame's placeholder still to drop
    std::vector<int> block_;
};

} // namespace vantrel::encoders
