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

// What one LAME instance wrote for a stretch of the input, its frames numbered as a single encoder over the whole
// input would number them: the stretch starts on that encoder's frame grid, so frame n of either covers the same
// samples.
class ChunkStream {
public:
    // Throws Failure when the bytes are not whole frames.
    ChunkStream(std::vector<unsigned char> bytes, std::int64_t firstFrame);

    std::int64_t firstFrame() const { return first_; }
    std::int64_t endFrame() const { return first_ + static_cast<std::int64_t>(frames_.size()); }
    // The bytes of frames [from, to).
    std::span<const unsigned char> bytes(std::int64_t from, std::int64_t to) const;

    // How `next`'s frames from `frame` on can follow this stream's frames before it; none when the windows on both
    // sides of the join do not match (the decoder's overlap-add would not cancel its aliasing) or when the main data
    // does not fit the bytes the joined frames offer.
    std::optional<JoinLayout> layoutJoin(const ChunkStream& next, std::int64_t frame) const;
    // Moves the main data as the layout says: into this stream's free tail, and within `next`.
    void join(ChunkStream& next, const JoinLayout& layout);

private:
    const Mp3Frame& at(std::int64_t frame) const;
    // Where a frame's main-data area begins, counted in main-data bytes from the start of the stream.
    std::size_t areaStart(std::int64_t frame) const;
    std::size_t dataStart(std::int64_t frame) const;
    // The bytes after the main data of the frame before this one, up to this one's area: what nothing uses.
    std::size_t freeBefore(std::int64_t frame) const;
    // The stream offset of a main-data position.
    std::size_t offsetOf(std::size_t position) const;

    std::vector<unsigned char> bytes_;
    std::vector<Mp3Frame> frames_;
    std::vector<std::size_t> areaStarts_; // one more than frames_
    std::int64_t first_;
};

// The join nearest `nominal` within [lowest, highest]; none when no frame there joins.
std::optional<JoinLayout> ChooseJoin(const ChunkStream& previous, const ChunkStream& next, std::int64_t nominal,
                                     std::int64_t lowest, std::int64_t highest);

} // namespace vantrel::encoders
