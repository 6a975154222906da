#pragma once

#include <core/Services.h>
#include <core/SoundService.h>

#include <cstdint>
#include <string>

namespace vantrel {

// Nothing for an empty path or one at which no file exists; otherwise one play request with the path unchanged.
void PlayWave(const std::string& file, std::int16_t wait, const FileSystem& files, SoundService& sound);

} // namespace vantrel
