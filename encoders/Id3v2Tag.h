#pragma once

#include "WaveTags.h"

#include <vector>

namespace vantrel::encoders {

// An ID3v2.3 tag that carries each text exactly as it is, a genre of "255" or "17" included, as LAME's own tag
// functions do not: ASCII texts in Latin-1, the others in UTF-16 so that they survive; nothing when there are none.
std::vector<unsigned char> Id3v2Tag(const std::vector<WaveTag>& tags);

} // namespace vantrel::encoders
