#include "Mp3Stream.h"

#include "Failure.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace vantrel::encoders {

namespace {

// LAME's own bound for one call's output (lame.h): 1.25 bytes for each frame it encodes, plus 7200. When it
// resamples up, it encodes more frames than it was given.
std::size_t Mp3BoundFor(std::int64_t frames, const StreamFormat& format) {
    const double encoded = static_cast<double>(frames) *
                           std::max(1.0, static_cast<double>(format.outputSamplerate) / format.inputSamplerate);
    return static_cast<std::size_t>(std::ceil(1.25 * encoded)) + 7200;
}

// What lame.h says each of its encoding errors means.
std::string LameFailure(int code) {
    switch (code) {
    case -1:
        return "the MP3 encoder's output did not fit its buffer (LAME error -1)";
    case -2:
        return "the MP3 encoder ran out of memory (LAME error -2)";
    case -4:
        return "the MP3 encoder's psychoacoustic model failed (LAME error -4)";
    default:
        return "the MP3 encoder failed with LAME error " + std::to_string(code);
    }
}

// LAME 3.100's default algorithm quality (3) amplifies its noise shaping with a rule tuned for an older
// psychoacoustic model, which at a constant bitrate warbles and smears cymbals (LAME bug 516); 4 is the quality
// its later releases and other front ends use for constant and average bitrates.
constexpr int AlgorithmQuality = 4;

// LAME fills tables that all its instances share while it starts one: instances that start on several threads at
// once must take turns.
std::mutex LameStarting;

} // namespace

Mp3Stream::Mp3Stream(const StreamFormat& format, StreamPart part)
    : format_(format) {
    const std::lock_guard starting(LameStarting);
    lame_ = lame_init();
    if (lame_ == nullptr) {
        throw Failure("cannot start the MP3 encoder: out of memory");
    }
    lame_set_in_samplerate(lame_, format.inputSamplerate);
    lame_set_out_samplerate(lame_, format.outputSamplerate);
    lame_set_num_channels(lame_, format.channels);
    lame_set_mode(lame_, format.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(lame_, vbr_off);
    lame_set_brate(lame_, format.kbitPerSecond);
    lame_set_quality(lame_, AlgorithmQuality);
    lame_set_bWriteVbrTag(lame_, part == StreamPart::Later ? 0 : 1);
    lame_set_findReplayGain(lame_, part == StreamPart::Whole ? 1 : 0);
    lame_set_write_id3tag_automatic(lame_, 0);
    if (lame_init_params(lame_) < 0) {
        lame_close(lame_);
        throw Failure("the MP3 encoder refuses " + std::to_string(format.kbitPerSecond) + " kbit/s at " +
                      std::to_string(format.outputSamplerate) + " Hz");
    }
}

Mp3Stream::~Mp3Stream() {
    lame_close(lame_);
}

std::span<const unsigned char> Mp3Stream::encode(const std::vector<int>& interleaved, std::int64_t frames) {
    mp3_.resize(Mp3BoundFor(frames, format_));
    const int count = static_cast<int>(frames);
    const int capacity = static_cast<int>(mp3_.size());
    // LAME's interleaved entry always steps over two samples, so one channel goes in as a plain buffer.
    return checked(format_.channels == 1
                       ? lame_encode_buffer_int(lame_, interleaved.data(), nullptr, count, mp3_.data(), capacity)
                       : lame_encode_buffer_interleaved_int(lame_, interleaved.data(), count, mp3_.data(), capacity));
}

std::span<const unsigned char> Mp3Stream::finish() {
    mp3_.resize(Mp3BoundFor(0, format_));
    return checked(lame_encode_flush(lame_, mp3_.data(), static_cast<int>(mp3_.size())));
}

std::vector<unsigned char> Mp3Stream::tagFrame() const {
    std::vector<unsigned char> frame(lame_get_lametag_frame(lame_, nullptr, 0));
    frame.resize(lame_get_lametag_frame(lame_, frame.data(), frame.size()));
    return frame;
}

int Mp3Stream::encoderDelay() const {
    return lame_get_encoder_delay(lame_);
}

std::span<const unsigned char> Mp3Stream::checked(int produced) const {
    if (produced < 0) {
        throw Failure(LameFailure(produced));
    }
    return {mp3_.data(), static_cast<std::size_t>(produced)};
}

} // namespace vantrel::encoders
