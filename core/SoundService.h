#pragma once

#include <string>

namespace vantrel {

// The sound service behind the Play picture: plays a file once; a new request stops the one still playing.
class SoundService {
public:
    virtual ~SoundService() = default;
    // Returns at once when wait is false, and only when the sound has ended when it is true.
    virtual void playFile(const std::string& path, bool wait) = 0;
};

} // namespace vantrel
