#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::encoders {

// An audio file libsndfile can read, delivered as interleaved 32-bit integers in full scale (so 16-bit samples reach
// the encoder exactly), a block at a time so that a long recording never has to fit in memory. Float and double
// samples are read as such and brought to the same full scale: NaN becomes silence, anything beyond full scale is
// clipped to it.
class WaveReader {
public:
    // Opens the path itself, so that any name the system takes reaches the file it names ("-" included, a FIFO
    // too). Throws Failure with a sentence saying why when it cannot be read as audio.
    explicit WaveReader(const std::string& path);
    WaveReader(const WaveReader&) = delete;
    WaveReader& operator=(const WaveReader&) = delete;
    ~WaveReader();

    int channels() const { return info_.channels; }
    int samplerate() const { return info_.samplerate; }
    // Frames in the file, or 0 when the file does not say (a stream).
    std::int64_t frames() const;

    // Whether another reader can open the same path and find the same audio at any frame: a regular file, not a
    // stream that reading uses up.
    bool rereadable() const { return rereadable_; }
    // Goes to a frame, so that the next read starts there; throws Failure when the file cannot.
    void seek(std::int64_t frame);

    // Fills the block with up to `frames` frames; gives how many were read, 0 at the end. Throws Failure on a read
    // error.
    std::int64_t read(std::vector<int>& block, std::int64_t frames);

private:
    std::string path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    bool floating_ = false;
    bool rereadable_ = false;
    std::vector<double> samples_; // the float input's block before it is scaled
};

} // namespace vantrel::encoders
