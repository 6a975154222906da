#include "ParallelEncode.h"

#include "Encode.h"
#include "FrameJoin.h"
#include "LameTag.h"
#include "PendingOutput.h"
#include "Progress.h"
#include "WaveReader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::encoders {

namespace {

// Frames before and after a chunk's nominal start where the join may fall: the one nearest it where the main data
// fits. Two encoders that started apart fill their bit reservoirs differently, and the levels meet again only where
// the audio drains or fills both, so the search runs further into the next chunk than back.
constexpr std::int64_t ReachBack = 4;
constexpr std::int64_t ReachAhead = 24;
// Frames a chunk's encoder runs before the earliest join, so that its psychoacoustic model and filter bank have seen
// the audio before it; their output is dropped.
constexpr std::int64_t Warmup = 12;
// Longer warm-ups, in frames, for a chunk that does not join the one before it: each gives its bit reservoir another
// course, which on music nearly always meets the previous chunk's (10 minutes cut into 1-second chunks: 2 of 545
// joins failed without them, 1 with them, and 2 more tries did no better). Content where the reservoirs never
// meet pays for each try with a chunk's time before the single encoder starts.
constexpr std::array<std::int64_t, 2> RetryWarmups{8, 64};
// Frames a chunk's encoder runs past the latest join: the frame before a join needs the input up to about half a
// frame after it, and the last two frames before a flush hear its silence.
constexpr std::int64_t Trail = ReachAhead + 2;
// Chunks shorter than this cost more in warm-up and thread starts than they win; longer ones than the maximum
// would leave cores idle at the end and hold more output in memory.
constexpr double MinChunkSeconds = 5;
constexpr double MaxChunkSeconds = 30;
// How often the writer looks at the workers' progress while it waits for the next chunk.
constexpr auto ProgressInterval = std::chrono::milliseconds(100);

struct Chunk {
    ChunkStream stream;
    std::vector<unsigned char> tag; // the first chunk's tag frame, still describing only that chunk
    int encoderDelay = 0;
};

// The workers encode chunks in any order, at most a window of them ahead of the writer so that finished output
// waiting to be written stays bounded however long the input is.
class ChunkEncoder {
public:
    ChunkEncoder(const WaveReader& input, const StreamFormat& format, const ChunkPlan& plan)
        : input_(input)
        , format_(format)
        , plan_(plan)
        , results_(static_cast<std::size_t>(plan.chunks))
        , failures_(static_cast<std::size_t>(plan.chunks)) {
        try {
            for (int i = 0; i < std::min(plan.threads, plan.chunks); ++i) {
                workers_.emplace_back([this] { work(); });
            }
        } catch (...) {
            // No destructor runs for a half-made object, and a running thread must be joined before it goes.
            stop();
            throw;
        }
    }
    ChunkEncoder(const ChunkEncoder&) = delete;
    ChunkEncoder& operator=(const ChunkEncoder&) = delete;
    ~ChunkEncoder() { stop(); }

    // Waits for the chunk, showing progress meanwhile, and gives it; the workers may then start one more.
    Chunk take(int index, Progress& progress) {
        const auto at = static_cast<std::size_t>(index);
        std::unique_lock lock(mutex_);
        while (!changed_.wait_for(lock, ProgressInterval, [&] { return results_[at] || failures_[at]; })) {
            progress.show(encoded_);
        }
        progress.show(encoded_);
        if (failures_[at]) {
            std::rethrow_exception(failures_[at]);
        }
        Chunk chunk = std::move(*results_[at]);
        results_[at].reset();
        taken_ = index + 1;
        lock.unlock();
        changed_.notify_all();
        return chunk;
    }

    std::int64_t encoded() const { return encoded_; }

    // The chunk encoded once more, on the caller's thread, with a longer warm-up: its bit reservoir takes another
    // course, which may meet the previous chunk's where the first did not.
    Chunk encodeAgain(int index, std::int64_t earlier) { return encode(index, earlier); }

private:
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }

    void work() {
        // Ending signals go to the main thread: the output's handler must not run while that thread holds them back
        // to rename the finished file.
        sigset_t ending;
        sigemptyset(&ending);
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&ending, number);
        }
        pthread_sigmask(SIG_BLOCK, &ending, nullptr);
        const int ahead = 2 * plan_.threads;
        for (;;) {
            int index = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || next_ >= plan_.chunks || next_ < taken_ + ahead; });
                if (stopping_ || next_ >= plan_.chunks) {
                    return;
                }
                index = next_++;
            }
            std::optional<Chunk> chunk;
            std::exception_ptr failure;
            try {
                chunk = encode(index);
            } catch (...) {
                failure = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex_);
                results_[static_cast<std::size_t>(index)] = std::move(chunk);
                failures_[static_cast<std::size_t>(index)] = failure;
            }
            changed_.notify_all();
        }
    }

    // The chunk's frames, its encoder started `earlier` frames before its usual warm-up; only a chunk's first
    // encoding counts towards the progress.
    Chunk encode(int index, std::int64_t earlier = 0) {
        const std::int64_t frameSamples = plan_.frameSamples;
        const std::int64_t nominal = index * plan_.chunkFrames;
        const bool last = index == plan_.chunks - 1;
        const std::int64_t firstFrame =
            index == 0 ? 0 : std::max<std::int64_t>(0, nominal - ReachBack - Warmup - earlier);
        const std::int64_t nominalEnd = last ? plan_.samples : (nominal + plan_.chunkFrames) * frameSamples;
        const std::int64_t end =
            last ? plan_.samples : std::min(plan_.samples, (nominal + plan_.chunkFrames + Trail) * frameSamples);

        const auto input = input_.reopen();
        std::int64_t position = firstFrame * frameSamples;
        input->seek(position);
        Mp3Stream stream(format_, index == 0 ? StreamPart::First : StreamPart::Later);
        std::vector<unsigned char> bytes;
        std::vector<int> block;
        while (position < end && !stopping_) {
            const std::int64_t got = input->read(block, std::min(BlockFrames, end - position));
            if (got == 0) {
                break;
            }
            const auto mp3 = stream.encode(block, got);
            bytes.insert(bytes.end(), mp3.begin(), mp3.end());
            // Only the chunk's own stretch counts, so that the sum over all chunks is the input's length.
            const std::int64_t own = std::min(position + got, nominalEnd) - std::max(position, nominal * frameSamples);
            encoded_ += earlier == 0 ? std::max<std::int64_t>(0, own) : 0;
            position += got;
        }
        const auto tail = stream.finish();
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        std::vector<unsigned char> tag;
        if (index == 0) {
            tag = stream.tagFrame();
            // LAME wrote a placeholder of the tag frame's size first; the writer puts the whole stream's tag there.
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(tag.size()));
        }
        return {ChunkStream(std::move(bytes), firstFrame), std::move(tag), stream.encoderDelay()};
    }

    const WaveReader& input_;
    StreamFormat format_;
    ChunkPlan plan_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<Chunk>> results_;
    std::vector<std::exception_ptr> failures_;
    int next_ = 0;
    int taken_ = 0;
    std::atomic<bool> stopping_ = false;
    std::atomic<std::int64_t> encoded_ = 0;
    std::vector<std::thread> workers_; // last, so that they end before what they use goes
};

// Appends music frames, keeping what the tag frame must say about them.
class MusicWriter {
public:
    explicit MusicWriter(PendingOutput& output)
        : output_(output) {}

    void write(std::span<const unsigned char> bytes) {
        output_.append(bytes.data(), bytes.size());
        crc_.add(bytes);
        bytes_ += bytes.size();
    }
    std::uint64_t bytes() const { return bytes_; }
    std::uint16_t crc() const { return crc_.value(); }

private:
    PendingOutput& output_;
    Crc16 crc_;
    std::uint64_t bytes_ = 0;
};

} // namespace

std::optional<ChunkPlan> PlanChunks(const WaveReader& input, const StreamFormat& format,
                                    const EncodeSettings& settings) {
    ChunkPlan plan;
    plan.threads = settings.threads;
    if (plan.threads < 2 || !input.rereadable() || format.inputSamplerate != format.outputSamplerate) {
        return std::nullopt;
    }
    plan.frameSamples = format.outputSamplerate >= 32000 ? 1152 : 576;
    plan.samples = input.frames();
    const double framesPerSecond = static_cast<double>(format.outputSamplerate) / plan.frameSamples;
    const std::int64_t totalFrames = (plan.samples + plan.frameSamples - 1) / plan.frameSamples;
    const auto fixed = settings.chunkSeconds;
    // Never so short that a chunk's reach and warm-up run into the chunk before it.
    const auto shortest = std::max(static_cast<std::int64_t>(fixed.value_or(MinChunkSeconds) * framesPerSecond),
                                   ReachBack + Warmup + Trail);
    const auto longest =
        std::max(static_cast<std::int64_t>(fixed.value_or(MaxChunkSeconds) * framesPerSecond), shortest);
    plan.chunkFrames = std::clamp((totalFrames + plan.threads - 1) / plan.threads, shortest, longest);
    // The last chunk takes the rest, so that none is shorter than the warm-up and the reach of its join.
    plan.chunks = static_cast<int>(totalFrames / plan.chunkFrames);
    if (plan.chunks < 2) {
        return std::nullopt;
    }
    return plan;
}

std::int64_t EncodeInChunks(const WaveReader& input, const StreamFormat& format, const ChunkPlan& plan,
                            PendingOutput& output, Progress& progress) {
    ChunkEncoder encoder(input, format, plan);
    MusicWriter music(output);
    Chunk first = encoder.take(0, progress);
    std::vector<unsigned char> tag = std::move(first.tag);
    const int encoderDelay = first.encoderDelay;
    // A placeholder of the right size: the tag can only be completed once every frame is written.
    output.append(tag.data(), tag.size());

    ChunkStream previous = std::move(first.stream);
    std::int64_t kept = 0; // the first of previous's frames that the stream keeps
    for (int index = 1; index < plan.chunks; ++index) {
        Chunk next = encoder.take(index, progress);
        const std::int64_t nominal = index * plan.chunkFrames;
        auto join = ChooseJoin(previous, next.stream, nominal, nominal - ReachBack, nominal + ReachAhead);
        for (const std::int64_t earlier : RetryWarmups) {
            if (join) {
                break;
            }
            next = encoder.encodeAgain(index, earlier);
            join = ChooseJoin(previous, next.stream, nominal, nominal - ReachBack, nominal + ReachAhead);
        }
        if (!join) {
            throw JoinFailure("no frame near " + std::to_string(nominal) + " joins two chunks");
        }
        previous.join(next.stream, *join);
        music.write(previous.bytes(kept, join->frame));
        previous = std::move(next.stream);
        kept = join->frame;
    }
    music.write(previous.bytes(kept, previous.endFrame()));

    const std::int64_t samples = encoder.encoded();
    const std::int64_t frames = previous.endFrame();
    CompleteTag(tag, {frames, music.bytes(), music.crc(), encoderDelay,
                      static_cast<int>(frames * plan.frameSamples - encoderDelay - samples)});
    if (!tag.empty()) {
        output.overwriteStart(tag.data(), tag.size());
    }
    return samples;
}

} // namespace vantrel::encoders
