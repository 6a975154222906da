#pragma once

#include "RiffChunks.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::encoders {

class ContentWatch;

// An audio file libsndfile can read, delivered as interleaved 32-bit integers in full scale (so 16-bit samples reach
// the encoder exactly), a block at a time so that a long recording never has to fit in memory. Float and double
// samples are read as such and brought to the same full scale: NaN becomes silence, anything beyond full scale is
// clipped to it.
//
// A WAV file whose header promises more audio than follows it is read as far as the audio goes, and one whose data
// size is 0 (a recording that was never finished) to its end; promisedFrames() then tells what the header said. In
// both, as with a data size of all ones, the audio ends before any well-formed chunks that fill the rest of the file
// (a LIST a tagger added), so that their bytes are never heard as samples.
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
    // libsndfile's handle on the file, for what it says about itself.
    SNDFILE* sound() const { return file_; }
    // The chunks of a regular RIFF or RF64 WAVE file, none for any other, and the file they are read from.
    const std::optional<RiffLayout>& layout() const { return layout_; }
    int descriptor() const { return descriptor_; }
    // Frames in the file, or 0 when the file does not say (a stream).
    std::int64_t frames() const { return frames_; }
    // A regular file whose length is known.
    bool regular() const { return regular_; }
    // The frames the header promised, when the file holds fewer or it promised none.
    std::optional<std::int64_t> promisedFrames() const { return promised_; }

    // Whether reopen() can give another reader of the same audio that seeks to any frame: a regular file with audio,
    // not a stream that reading uses up.
    bool rereadable() const { return rereadable_; }
    // A reader of the very file this one opened, with a position of its own, whatever has happened to its name
    // since. Throws InputChanged when the file can no longer be opened.
    std::unique_ptr<WaveReader> reopen() const;
    // Goes to a frame, so that the next read starts there; throws Failure when the file cannot.
    void seek(std::int64_t frame);

    // Fills the block with up to `frames` frames; gives how many were read, 0 at the end. Throws InputChanged when
    // the file ends early because it changed, and Failure on another read error.
    std::int64_t read(std::vector<int>& block, std::int64_t frames);

    // Throws InputChanged when what the file holds has changed since it was opened, or its path names another file
    // now. A path that names nothing any more (the file deleted, its folder moved) changes nothing that is read.
    void checkUnchanged() const;

private:
    WaveReader(const WaveReader& origin, int descriptor);
    // Lets libsndfile read the open descriptor, as a WAV file's header or, when that promises no audio, as the raw
    // samples after it.
    void openSound();
    // Ends the audio where the file's chunks say when its header does not (a data size of 0, of all ones, or of more
    // than there is), and reads its samples raw when libsndfile finds none.
    void endAudio(const RiffLayout& layout);
    bool changed() const;

    std::string path_;
    int descriptor_ = -1;
    struct stat opened_ {};
    std::shared_ptr<ContentWatch> watch_; // shared with the readers reopen() gives
    std::optional<RiffLayout> layout_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    std::int64_t frames_ = 0;
    std::int64_t position_ = 0;
    std::optional<std::int64_t> promised_;
    // Where a WAV file's samples start when they are read raw, past a data size of 0; none for libsndfile's own way.
    std::optional<sf_count_t> rawOffset_;
    // Reading stops after frames_: the audio ends before libsndfile would stop, or is read raw up to an end it does not
    // know.
    bool bounded_ = false;
    bool regular_ = false;
    bool floating_ = false;
    bool rereadable_ = false;
    std::vector<double> samples_; // the float input's block before it is scaled
};

} // namespace vantrel::encoders
