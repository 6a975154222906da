#pragma once

#include <core/Services.h>

#include <cstdint>
#include <string>

namespace vantrel {

// The sound service behind the Play picture: plays a file once; a new request stops the one still playing.
class SoundService {
public:
    virtual ~SoundService() = default;
    // Returns at once when wait is false, and only when the sound has ended when it is true.
    virtual void playFile(const std::string& path, bool wait) = 0;
};

// Nothing for an empty path or one at which no file exists; otherwise one play request with the path unchanged.
void PlayWave(const std::string& file, std::int16_t wait, const FileSystem& files, SoundService& sound);

} // namespace vantrel
