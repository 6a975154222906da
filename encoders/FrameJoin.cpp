/*
 * Splices two separately encoded MP3 streams at a frame boundary by shifting main data, without
 * re-encoding anything. append grows a stream's bytes and frame list, ChooseJoin tries frames
 * through layoutJoin, which only reads, and join then carries out the layout in both streams in
 * place. The arithmetic runs in main-data positions, which count area bytes alone and skip headers
 * and side info; offsetOf turns them back into stream offsets.
 */
#include "FrameJoin.h"

#include "Failure.h"

#include <algorithm>
#include <string>
#include <utility>

namespace vantrel::encoders {

// The leading 0 lets areaStart answer for endFrame() too: areas of 100 and 120 bytes give 0, 100,
// 220.
ChunkStream::ChunkStream(std::int64_t firstFrame)
    : areaStarts_{0}
    , first_(firstFrame)
    , kept_(firstFrame) {}

void ChunkStream::append(std::span<const unsigned char> bytes, bool ended) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    // Parsing resumes at the frame left incomplete last time, whose bytes wait in bytes_; whole_
    // then moves past the frames added.
    const std::vector<Mp3Frame> added = ParseFrames(bytes_, whole_, whole_);
    for (const Mp3Frame& frame : added) {
        frames_.push_back(frame);
        areaStarts_.push_back(areaStarts_.back() + frame.areaSize);
    }
    ended_ = ended;
    if (ended && whole_ != bytes_.size()) {
        throw Failure("the MP3 encoder ended its stream within a frame, at byte " + std::to_string(whole_));
    }
}

std::span<const unsigned char> ChunkStream::bytes(std::int64_t from, std::int64_t to) const {
    if (from >= to) {
        return {};
    }
    const std::size_t begin = at(from).offset;
    // endFrame() has no entry to ask, so whole_ stands in and leaves out a partial frame. The view
    // points into bytes_, so a later append can invalidate it.
    const std::size_t end = to == endFrame() ? whole_ : at(to).offset;
    return std::span<const unsigned char>(bytes_).subspan(begin, end - begin);
}

std::optional<JoinLayout> ChunkStream::layoutJoin(const ChunkStream& next, std::int64_t frame) const {
    if (frame <= kept_ || frame > endFrame() || frame <= next.first_ || frame >= next.endFrame() ||
        at(frame - 1).lastWindows != next.at(frame - 1).lastWindows) {
        return std::nullopt;
    }
    JoinLayout layout{frame, std::min(freeBefore(frame), next.areaStart(frame)), {}};
    // Each frame's main data as early as the one before it and its own first byte allow; a frame keeps its place
    // once the one before ends in time, and so do all after it.
    std::size_t end = next.areaStart(frame) - layout.taken;
    for (std::int64_t k = frame; k < next.endFrame(); ++k) {
        // With the area at 1000, 200 bytes taken and old data at 700, the start becomes 800. 400
        // bytes then end at 1200, so a following frame whose data starts at 1250 stays put. Starts
        // never move earlier, so main_data_begin never outgrows its field.
        const std::size_t start = std::max(end, next.dataStart(k));
        if (start == next.dataStart(k)) {
            break;
        }
        end = start + next.at(k).mainDataBytes;
        // main_data_begin cannot be negative, and a frame's data must end within its own area.
        if (start > next.areaStart(k) || end > next.areaStart(k + 1)) {
            return std::nullopt;
        }
        layout.starts.push_back(start);
    }
    // Frames the next encoder has yet to write might point into what moved.
    if (!next.ended_ && frame + static_cast<std::int64_t>(layout.starts.size()) == next.endFrame()) {
        return std::nullopt;
    }
    return layout;
}

void ChunkStream::join(ChunkStream& next, const JoinLayout& layout) {
    const std::int64_t moved = layout.frame + static_cast<std::int64_t>(layout.starts.size());
    const std::size_t from = next.areaStart(layout.frame) - layout.taken;
    // A copy to lay the moved frames into, so that none overwrites main data that has yet to move; what they do not
    // cover keeps the bytes the frames after them may still point back to.
    std::vector<unsigned char> region(next.areaStart(moved) - from);
    for (std::size_t i = 0; i < region.size(); ++i) {
        region[i] = next.bytes_[next.offsetOf(from + i)];
    }
    for (std::size_t i = 0; i < layout.starts.size(); ++i) {
        const std::int64_t k = layout.frame + static_cast<std::int64_t>(i);
        const std::size_t source = next.dataStart(k);
        for (std::size_t byte = 0; byte < next.at(k).mainDataBytes; ++byte) {
            // Read from the stream, not from region, because the old data may begin before `from`.
            region[layout.starts[i] - from + byte] = next.bytes_[next.offsetOf(source + byte)];
        }
    }
    const std::size_t to = areaStart(layout.frame) - layout.taken;
    for (std::size_t i = 0; i < layout.taken; ++i) {
        bytes_[offsetOf(to + i)] = region[i];
    }
    for (std::size_t i = layout.taken; i < region.size(); ++i) {
        next.bytes_[next.offsetOf(from + i)] = region[i];
    }
    // Only now may mainDataBegin change, since dataStart needed the old values above. The stored
    // copy must match the side info, as freeBefore relies on it when this stream is joined to a
    // later one.
    for (std::size_t i = 0; i < layout.starts.size(); ++i) {
        const std::int64_t k = layout.frame + static_cast<std::int64_t>(i);
        Mp3Frame& frame = next.frames_[static_cast<std::size_t>(k - next.first_)];
        frame.mainDataBegin = static_cast<int>(next.areaStart(k) - layout.starts[i]);
        SetMainDataBegin(next.bytes_, frame.sideInfoOffset, frame.mpeg1, frame.mainDataBegin);
    }
}

const Mp3Frame& ChunkStream::at(std::int64_t frame) const {
    return frames_.at(static_cast<std::size_t>(frame - first_));
}

std::size_t ChunkStream::areaStart(std::int64_t frame) const {
    return areaStarts_.at(static_cast<std::size_t>(frame - first_));
}

std::size_t ChunkStream::dataStart(std::int64_t frame) const {
    return areaStart(frame) - static_cast<std::size_t>(at(frame).mainDataBegin);
}

std::size_t ChunkStream::freeBefore(std::int64_t frame) const {
    // Data ending at 1500 before an area at 1700 leaves 200 bytes, but only 100 if the kept
    // frames' areas start at 1600.
    const std::size_t used = std::max(dataStart(frame - 1) + at(frame - 1).mainDataBytes, areaStart(kept_));
    const std::size_t end = areaStart(frame);
    return used < end ? end - used : 0;
}

std::size_t ChunkStream::offsetOf(std::size_t position) const {
    // With starts 0, 100, 220, position 100 finds 220 and steps back to the second area.
    const auto after = std::upper_bound(areaStarts_.begin(), areaStarts_.end(), position);
    const auto index = static_cast<std::size_t>(after - areaStarts_.begin()) - 1;
    return frames_.at(index).areaOffset + (position - areaStarts_[index]);
}

std::optional<JoinLayout> ChooseJoin(const ChunkStream& previous, const ChunkStream& next, std::int64_t nominal,
                                     std::int64_t lowest, std::int64_t highest) {
    // Nearest first, so that each stream carries as much of its own stretch as it can.
    for (std::int64_t distance = 0; nominal - distance >= lowest || nominal + distance <= highest; ++distance) {
        // For nominal 50 within 46 to 74 this tries 50, 49, 51 and so on, the earlier frame first;
        // past 54 only later ones remain.
        for (const std::int64_t frame : {nominal - distance, nominal + distance}) {
            if (frame >= lowest && frame <= highest) {
                if (auto layout = previous.layoutJoin(next, frame)) {
                    return layout;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace vantrel::encoders
