#include "PlayWave.h"

namespace vantrel {

void PlayWave(const std::string& file, WaveWait wait, const FileSystem& files, SoundService& sound) {
    if (file.empty() || !files.exists(file)) {
        return;
    }
    sound.playFile(file, wait == WaveWait::UntilEnd);
}

} // namespace vantrel
