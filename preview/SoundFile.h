#pragma once

#include <sndfile.h>

#include <cstddef>
#include <memory>
#include <string>

namespace vantrel {

// A sound file that libsndfile reads, handed out as float frames a piece at a time so that memory stays the same
// whatever the file's length.
class SoundFile {
public:
    // Null when the path names no regular file or libsndfile cannot read it. Never waits on the path: a FIFO or a
    // device is turned away before anything is read from it.
    static std::unique_ptr<SoundFile> open(const std::string& path);

    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    int rate() const { return info_.samplerate; }
    int channels() const { return info_.channels; }

    // Fills `frames` with up to `count` interleaved frames and says how many; 0 at the end and on a read error.
    std::size_t read(float* frames, std::size_t count);

private:
    SoundFile(int descriptor, SNDFILE* file, const SF_INFO& info);

    int descriptor_;
    SNDFILE* file_;
    SF_INFO info_;
};

} // namespace vantrel
