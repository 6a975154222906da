#include "ChunkRun.h"

#include "WaveReader.h"

#include <algorithm>
#include <optional>

namespace vantrel::encoders {

Cores::Cores(int count)
    : free_(count) {}

void Cores::take(bool first) {
    std::unique_lock lock(mutex_);
    firstWaiting_ += first ? 1 : 0;
    freed_.wait(lock, [&] { return free_ > 0 && (first || firstWaiting_ == 0); });
    firstWaiting_ -= first ? 1 : 0;
    --free_;
}

void Cores::give() {
    {
        const std::lock_guard lock(mutex_);
        ++free_;
    }
    freed_.notify_all();
}

ChunkRun::ChunkRun(const ChunkInput& shared, std::int64_t firstFrame, StreamPart part)
    : shared_(shared)
    , reader_(shared.input.reopen())
    , lame_(shared.format, part)
    , stream_(firstFrame)
    , position_(firstFrame * shared.frameSamples)
    , part_(part) {
    reader_->seek(position_);
}

void ChunkRun::runPast(std::int64_t frame, bool first, const std::function<bool(std::int64_t, std::int64_t)>& each) {
    // A run-on keeps its core from its first block to its last, so that the workers cannot take turns with it; a
    // worker gives its core back after every block.
    std::optional<CoreHeld> kept;
    while (!stream_.ended() && stream_.endFrame() <= frame) {
        std::optional<CoreHeld> held;
        if (!first) {
            held.emplace(shared_.cores, false);
        } else if (!kept) {
            kept.emplace(shared_.cores, true);
        }
        const std::int64_t count = std::min(BlockFrames, shared_.samples - position_);
        const std::int64_t got = count > 0 ? reader_->read(block_, count) : 0;
        if (got == 0) {
            add(lame_.finish(), true);
            break;
        }
        add(lame_.encode(block_, got), false);
        held.reset();
        if (shared_.onEncoded) {
            shared_.onEncoded(position_, position_ + got);
        }
        position_ += got;
        if (!each(position_ - got, position_)) {
            return;
        }
    }
}

void ChunkRun::add(std::span<const unsigned char> bytes, bool ended) {
    // LAME writes a placeholder of its tag frame first, whose size it knows once it has started; the writer puts the
    // whole stream's tag there.
    if (!started_) {
        started_ = true;
        placeholder_ = part_ == StreamPart::Later ? 0 : lame_.tagFrame().size();
    }
    const std::size_t dropped = std::min(placeholder_, bytes.size());
    placeholder_ -= dropped;
    stream_.append(bytes.subspan(dropped), ended);
}

} // namespace vantrel::encoders
