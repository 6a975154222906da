#pragma once

#include "Mp3Frames.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel::encoders {

// Where the main data of the frames after a join goes. The frames themselves stay as their encoder wrote them; only
// where their main data lies, and their main_data_begin, change.
struct JoinLayout {
    std::int64_t frame = 0; // the first frame of the next stream that the joined stream keeps
    std::size_t taken = 0;  // bytes of the next stream's main data that go into the previous one's free tail
    // The new start, in the next stream's main-data positions, of each frame from `frame` on whose main data moves
    // later, because the previous stream leaves less room before the join than the next one had; the frames after
    // these keep their places.
    std::vector<std::size_t> starts;
};

// Where a chunk looks for a join with the chunk before it, in frames around its start: the `back` frames before it
// and the `ahead` frames from it on, the nearest first. Two encoders that started apart fill their bit reservoirs
// differently, and the levels meet again only where the audio drains or fills both, so the search runs further into
// the next chunk than back. A reach of none joins nowhere near the start.
struct JoinReach {
    std::int64_t back = 4;
    std::int64_t ahead = 25;
};
inline constexpr JoinReach DefaultJoinReach{};
// When a chunk joins nowhere in the reach of its start, the chunk before it runs on into its stretch and the join is
// looked for again, in windows of this many frames, one after the other.
inline constexpr std::int64_t RunOnWindow = DefaultJoinReach.back + DefaultJoinReach.ahead;

// What one LAME instance wrote for a stretch of the input, its frames numbered as a single encoder over the whole
// input would number them: the stretch starts on that encoder's frame grid, so frame n of either covers the same
// samples. Its encoder may still be writing: only whole frames count until it has ended.
class ChunkStream {
public:
    explicit ChunkStream(std::int64_t firstFrame);

    // Adds what the encoder wrote next; `ended` once it has flushed. Throws Failure when the bytes are not frames,
    // or do not end on a whole one once ended.
    void append(std::span<const unsigned char> bytes, bool ended);
    bool ended() const { return ended_; }

    std::int64_t firstFrame() const { return first_; }
    std::int64_t endFrame() const { return first_ + static_cast<std::int64_t>(frames_.size()); }
    // The frames before this one are not this stream's to give: the stream before it has written them, and with them
    // every byte in their areas. A join keeps after it, and moves no main data into those areas.
    void keepFrom(std::int64_t frame) { kept_ = frame; }
    std::int64_t keptFrom() const { return kept_; }
    // The bytes of frames [from, to).
    std::span<const unsigned char> bytes(std::int64_t from, std::int64_t to) const;

    // How `next`'s frames from `frame` on can follow this stream's frames before it; none when this stream would give
    // none of its own kept frames before it, when the windows on both sides of the join do not match (the decoder's
    // overlap-add would not cancel its aliasing), when the main data does not fit the bytes the joined frames offer,
    // or when it would move past the frames `next` has so far.
    std::optional<JoinLayout> layoutJoin(const ChunkStream& next, std::int64_t frame) const;
    // Moves the main data as the layout says: into this stream's free tail, and within `next`.
    void join(ChunkStream& next, const JoinLayout& layout);

private:
    const Mp3Frame& at(std::int64_t frame) const;
    // Where a frame's main-data area begins, counted in main-data bytes from the start of the stream.
    std::size_t areaStart(std::int64_t frame) const;
    std::size_t dataStart(std::int64_t frame) const;
    // The bytes after the main data of the frame before this one, up to this one's area: what nothing uses, within the
    // kept frames.
    std::size_t freeBefore(std::int64_t frame) const;
    // The stream offset of a main-data position.
    std::size_t offsetOf(std::size_t position) const;

    std::vector<unsigned char> bytes_;
    std::vector<Mp3Frame> frames_;
    std::vector<std::size_t> areaStarts_; // one more than frames_
    std::size_t whole_ = 0;               // the bytes of whole frames
    std::int64_t first_;
    std::int64_t kept_; // the first frame this stream gives; see keepFrom
    bool ended_ = false;
};

// The join nearest `nominal` within [lowest, highest]; none when no frame there joins.
std::optional<JoinLayout> ChooseJoin(const ChunkStream& previous, const ChunkStream& next, std::int64_t nominal,
                                     std::int64_t lowest, std::int64_t highest);

} // namespace vantrel::encoders
