/*
 * Filters play requests before the sound service, taking any nonzero wait as true.
 */
#include "PlayWave.h"

namespace vantrel {

void PlayWave(const std::string& file, std::int16_t wait, const FileSystem& files, SoundService& sound) {
    if (file.empty() || !files.exists(file)) {
        return;
    }
    sound.playFile(file, wait != 0);
}

} // namespace vantrel
