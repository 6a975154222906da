#include "SdlSoundService.h"

#include "AudioOutput.h"
#include "SoundFile.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr std::size_t ReadFrames = 2048;
// Queued this far ahead, the sound survives the worker being held up for a while; a new request still silences
// it at once, since the queue is dropped.
constexpr microseconds QueueAhead = milliseconds(250);
constexpr microseconds TopUpPeriod = milliseconds(50);

} // namespace

SdlSoundService::SdlSoundService()
    : SdlSoundService(Options{}) {}

SdlSoundService::SdlSoundService(Options options)
    : options_(std::move(options)) {}

SdlSoundService::~SdlSoundService() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void SdlSoundService::playFile(const std::string& path, bool wait) {
    std::unique_lock lock(mutex_);
    pending_ = path;
    const std::uint64_t ticket = ++requested_;
    // The audio system is left alone until the first request.
    if (!worker_.joinable()) {
        worker_ = std::thread(&SdlSoundService::run, this);
    }
    changed_.notify_all();
    if (wait) {
        changed_.wait(lock, [&] { return finished_ >= ticket; });
    }
}

bool SdlSoundService::interruptedWithin(microseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return stopping_ || pending_.has_value(); });
}

void SdlSoundService::run() {
    AudioOutput output(options_.driver, options_.device);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
        if (stopping_) {
            break;
        }
        const std::string path = std::move(*pending_);
        pending_.reset();
        const std::uint64_t ticket = requested_;
        // Requests that a newer one replaced before they were taken are over too.
        finished_ = ticket - 1;
        lock.unlock();
        play(path, output);
        lock.lock();
        finished_ = ticket;
        changed_.notify_all();
    }
    lock.unlock();
    output.close();
    lock.lock();
    finished_ = requested_;
    changed_.notify_all();
}

void SdlSoundService::play(const std::string& path, AudioOutput& output) {
    const auto file = SoundFile::open(path);
    if (!file || !output.begin(file->rate(), file->channels())) {
        // A request that cannot be played still stops the sound before it.
        output.close();
        return;
    }
    // The device takes a whole buffer at a time and plays silence for what the queue lacks, and the first read may be
    // all it finds: each read fills two buffers, since a resampler holds some of what it is given back.
    const std::size_t readCount = std::max(ReadFrames, 2 * output.framesPerBuffer());
    std::vector<float> frames(readCount * static_cast<std::size_t>(file->channels()));
    bool decoded = false;
    for (;;) {
        while (!decoded && output.queued() < QueueAhead) {
            const std::size_t count = file->read(frames.data(), readCount);
            const bool queued = count > 0 ? output.write(frames.data(), count) : output.finish();
            if (!queued) {
                output.close();
                return;
            }
            decoded = count == 0;
        }
        const microseconds left = output.queued();
        if (decoded && left == microseconds::zero()) {
            break;
        }
        const microseconds pause = decoded ? std::max(left, microseconds(milliseconds(1))) : TopUpPeriod;
        if (interruptedWithin(pause)) {
            output.stop();
            return;
        }
    }
    output.close();
}

} // namespace vantrel
