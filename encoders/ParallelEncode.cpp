#include "ParallelEncode.h"

#include "ChunkRun.h"
#include "FrameJoin.h"
#include "LameTag.h"
#include "PendingOutput.h"
#include "Progress.h"
#include "WaveReader.h"

#include <platform/Bootstrap.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::encoders {

namespace {

// The fewest frames a chunk's encoder runs before the earliest join, so that its psychoacoustic model and filter bank
// have seen the audio before it; their output is dropped.
constexpr std::int64_t Warmup = 12;
// Chunks that encode less than this cost more in lead-ins and thread starts than they win. Longer chunks hold more
// output in memory, but each join costs a lead-in, so chunks are as long as this allows, and as many as a whole
// number of rounds on every thread so that no core idles at the end.
constexpr double MinChunkSeconds = 5;
constexpr double MaxChunkSeconds = 150;
// How often the writer looks at the workers' progress while it waits for the next chunk.
constexpr auto ProgressInterval = std::chrono::milliseconds(100);

// The workers encode chunks in any order, at most a window of them ahead of the writer so that finished output
// waiting to be written stays bounded however long the input is. Each chunk's encoder stays open, so that the
// writer can run it on when the next chunk does not join it.
class ChunkEncoder {
public:
    ChunkEncoder(const ChunkInput& shared, const ChunkPlan& plan)
        : shared_(shared)
        , plan_(plan)
        , results_(plan.starts.size())
        , failures_(plan.starts.size()) {
        try {
            for (int i = 0; i < std::min(plan.threads, plan.chunks()); ++i) {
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
    std::unique_ptr<ChunkRun> take(int index, Progress& progress) {
        const auto at = static_cast<std::size_t>(index);
        std::unique_lock lock(mutex_);
        while (!changed_.wait_for(lock, ProgressInterval, [&] { return results_[at] || failures_[at]; })) {
            progress.show(encoded_);
        }
        progress.show(encoded_);
        if (failures_[at]) {
            std::rethrow_exception(failures_[at]);
        }
        std::unique_ptr<ChunkRun> chunk = std::move(results_[at]);
        taken_ = index + 1;
        lock.unlock();
        changed_.notify_all();
        return chunk;
    }

    std::int64_t encoded() const { return encoded_; }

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
        const sigset_t ending = bootstrap::EndingSignalSet();
        pthread_sigmask(SIG_BLOCK, &ending, nullptr);
        const int ahead = 2 * plan_.threads;
        for (;;) {
            int index = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || next_ >= plan_.chunks() || next_ < taken_ + ahead; });
                if (stopping_ || next_ >= plan_.chunks()) {
                    return;
                }
                index = next_++;
            }
            std::unique_ptr<ChunkRun> chunk;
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

    // The chunk's stretch, from its lead-in to past the last frame where the next chunk may join it.
    std::unique_ptr<ChunkRun> encode(int index) {
        const std::int64_t frameSamples = plan_.frameSamples;
        const auto at = static_cast<std::size_t>(index);
        const std::int64_t nominal = plan_.starts[at];
        const bool last = index == plan_.chunks() - 1;
        const std::int64_t firstFrame = index == 0 ? 0 : std::max<std::int64_t>(0, nominal - plan_.reach.back - Warmup);
        const std::int64_t nominalEnd = last ? plan_.samples : plan_.starts[at + 1] * frameSamples;
        auto chunk =
            std::make_unique<ChunkRun>(shared_, firstFrame, index == 0 ? StreamPart::First : StreamPart::Later);
        const std::int64_t through =
            last ? std::numeric_limits<std::int64_t>::max() : plan_.starts[at + 1] + plan_.reach.ahead - 1;
        chunk->runPast(through, false, [&](std::int64_t from, std::int64_t to) {
            // Only the chunk's own stretch counts, so that the sum over all chunks is the input's length.
            encoded_ += std::max<std::int64_t>(0, std::min(to, nominalEnd) - std::max(from, nominal * frameSamples));
            return !stopping_;
        });
        return chunk;
    }

    const ChunkInput& shared_;
    ChunkPlan plan_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<ChunkRun>> results_;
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

    // The frames [from, to) of the stream.
    void write(const ChunkStream& stream, std::int64_t from, std::int64_t to) {
        const std::span<const unsigned char> bytes = stream.bytes(from, to);
        output_.append(bytes.data(), bytes.size());
        crc_.add(bytes);
        bytes_ += bytes.size();
        frames_ += std::max<std::int64_t>(0, to - from);
    }
    std::uint64_t bytes() const { return bytes_; }
    std::int64_t frames() const { return frames_; }
    std::uint16_t crc() const { return crc_.value(); }

private:
    PendingOutput& output_;
    Crc16 crc_;
    std::uint64_t bytes_ = 0;
    std::int64_t frames_ = 0;
};

// What a run-on encodes counts as encoded twice.
std::function<bool(std::int64_t, std::int64_t)> RunOnCounter(JoinCounts& counts) {
    return [&counts](std::int64_t from, std::int64_t to) {
        counts.ranOnSamples += to - from;
        return true;
    };
}

// Finds where `next` joins `previous`, whose stream gives its frames from `keptFrom()` on: within the reach of next's
// nominal start first, then, running previous's encoder on into next's stretch a window at a time, further along.
// None when no frame of next joins: previous has then run through next's whole stretch.
std::optional<JoinLayout> FindJoin(ChunkRun& previous, ChunkRun& next, std::int64_t nominal, JoinReach reach,
                                   JoinCounts& counts) {
    const auto ranOn = RunOnCounter(counts);
    // A chunk that ran on stopped where the chunk it could not join ends; this one's reach may lie further.
    previous.runPast(nominal + reach.ahead - 1, true, ranOn);
    if (auto join =
            ChooseJoin(previous.stream(), next.stream(), nominal, nominal - reach.back, nominal + reach.ahead - 1)) {
        return join;
    }
    // Where previous ran on before, its stream gives frames up to where it joined: the search goes on after them.
    const std::int64_t runOnStart = std::max(nominal + reach.ahead, previous.stream().keptFrom() + 1);
    for (std::int64_t from = runOnStart;; from += RunOnWindow) {
        const std::int64_t to = std::min(from + RunOnWindow, next.stream().endFrame()) - 1;
        if (to < from) {
            return std::nullopt;
        }
        counts.ranOn += from == runOnStart ? 1 : 0;
        previous.runPast(to, true, ranOn);
        if (auto join = ChooseJoin(previous.stream(), next.stream(), from, from, to)) {
            return join;
        }
    }
}

// Takes the chunks after `first` as the workers finish them and joins each to the stream so far, writing the frames
// of the chunk before it up to the join; gives the last chunk joined, whose frames from its join on are not written
// yet.
std::unique_ptr<ChunkRun> JoinChunksInOrder(ChunkEncoder& encoder, const ChunkPlan& plan,
                                            std::unique_ptr<ChunkRun> first, MusicWriter& music, Progress& progress,
                                            JoinCounts& counts) {
    std::unique_ptr<ChunkRun> previous = std::move(first);
    for (int index = 1; index < plan.chunks(); ++index) {
        std::unique_ptr<ChunkRun> next = encoder.take(index, progress);
        const std::optional<JoinLayout> join =
            FindJoin(*previous, *next, plan.starts[static_cast<std::size_t>(index)], plan.reach, counts);
        if (!join) {
            // The previous chunk's encoder has run through this one's stretch and goes on to the next one's.
            ++counts.dropped;
            continue;
        }
        ++counts.joined;
        counts.joinFrames.push_back(join->frame);
        previous->stream().join(next->stream(), *join);
        music.write(previous->stream(), previous->stream().keptFrom(), join->frame);
        previous = std::move(next);
        previous->stream().keepFrom(join->frame);
    }
    return previous;
}

} // namespace

std::optional<ChunkPlan> PlanChunks(const WaveReader& input, const StreamFormat& format,
                                    const EncodeSettings& settings) {
    ChunkPlan plan;
    plan.threads = settings.threads;
    if (plan.threads < 2 || !input.rereadable() || format.inputSamplerate != format.outputSamplerate) {
        return std::nullopt;
    }
    plan.frameSamples = SamplesPerFrame(format.outputSamplerate);
    plan.samples = input.frames();
    const double framesPerSecond = static_cast<double>(format.outputSamplerate) / plan.frameSamples;
    const std::int64_t totalFrames = (plan.samples + plan.frameSamples - 1) / plan.frameSamples;
    const auto frames = [&](double seconds) { return static_cast<std::int64_t>(seconds * framesPerSecond); };
    plan.reach = {std::max(settings.reach.back, frames(settings.leadSeconds) - Warmup), settings.reach.ahead};
    // What each chunk after the first encodes before its stretch.
    const std::int64_t lead = plan.reach.back + Warmup;
    // Never so short that the next chunk's reach runs back past this chunk's own reach.
    const std::int64_t narrowest = settings.reach.back + settings.reach.ahead + 1;
    std::int64_t stretch = 0;
    if (settings.chunkSeconds) {
        stretch = std::max(frames(*settings.chunkSeconds), narrowest);
    } else {
        // Every chunk encodes as much: the first its stretch, each later one its lead-in and a stretch shorter by it.
        const std::int64_t longest = frames(MaxChunkSeconds);
        const std::int64_t rounds = (totalFrames + plan.threads * longest - 1) / (plan.threads * longest);
        const std::int64_t fewestFrames = std::max(frames(MinChunkSeconds), lead + narrowest);
        const std::int64_t chunks = std::min<std::int64_t>(plan.threads * rounds, totalFrames / fewestFrames);
        stretch = chunks < 2 ? totalFrames : (totalFrames - lead) / chunks;
    }
    // The first stretch is longer by the lead-in each later chunk encodes before its own, unless chunks have a set
    // length; the last takes the rest.
    plan.starts.push_back(0);
    for (std::int64_t start = settings.chunkSeconds ? stretch : stretch + lead; start + stretch <= totalFrames;
         start += stretch) {
        plan.starts.push_back(start);
    }
    if (plan.chunks() < 2) {
        return std::nullopt;
    }
    return plan;
}

JoinCounts EncodeInChunks(const WaveReader& input, const StreamFormat& format, const ChunkPlan& plan,
                          const EncodeSettings& settings, PendingOutput& output, Progress& progress) {
    Cores cores(plan.threads);
    const ChunkInput shared{input, format, plan.frameSamples, plan.samples, cores, settings.onEncoded};
    ChunkEncoder encoder(shared, plan);
    MusicWriter music(output);
    std::unique_ptr<ChunkRun> first = encoder.take(0, progress);
    std::vector<unsigned char> tag = first->tagFrame();
    const int encoderDelay = first->encoderDelay();
    // A placeholder of the right size: the tag can only be completed once every frame is written.
    output.append(tag.data(), tag.size());

    JoinCounts counts;
    const std::unique_ptr<ChunkRun> last = JoinChunksInOrder(encoder, plan, std::move(first), music, progress, counts);
    last->runPast(std::numeric_limits<std::int64_t>::max(), true, RunOnCounter(counts));
    music.write(last->stream(), last->stream().keptFrom(), last->stream().endFrame());

    const std::int64_t samples = encoder.encoded();
    CompleteTag(tag, {music.frames(), music.bytes(), music.crc(), encoderDelay,
                      static_cast<int>(music.frames() * plan.frameSamples - encoderDelay - samples)});
    if (!tag.empty()) {
        output.overwriteStart(tag.data(), tag.size());
    }
    counts.samples = samples;
    return counts;
}

} // namespace vantrel::encoders
