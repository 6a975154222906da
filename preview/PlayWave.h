#pragma once

#include <core/Services.h>
#include <core/SoundService.h>

#include <string>

namespace vantrel {

// When PlayWave returns: at once, or only when the sound has ended.
enum class WaveWait { None, UntilEnd };

// Nothing for an empty path or one at which no file exists; otherwise one play request with the path unchanged.
void PlayWave(const std::string& file, WaveWait wait, const FileSystem& files, SoundService& sound);

} // namespace vantrel
