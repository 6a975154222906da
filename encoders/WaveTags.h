#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace vantrel::encoders {

// One text a WAV file says about itself, with the ID3v2 frame that carries it into the MP3.
struct WaveTag {
    std::string name;  // as a message names it: "title", "artist", ...
    std::string frame; // TIT2, TPE1, TALB, TYER, TCON, TRCK or COMM
    std::u16string text;
};

// The title, artist, album, date, genre, track and comment that libsndfile reads from the file's LIST/INFO chunk,
// with the bext description as the comment when there is none, in that order; empty ones are left out. Each text is
// read as UTF-8 when it is valid UTF-8 and as Latin-1 otherwise. A date that starts with a year gives the year, all
// that an ID3v2.3 TYER frame holds.
std::vector<WaveTag> ReadWaveTags(SNDFILE* file);

// The ID3v2 tag LAME makes of these texts, ASCII ones in Latin-1 and the others in UTF-16 so that they survive;
// nothing when there are none.
std::vector<unsigned char> Id3v2Tag(const std::vector<WaveTag>& tags);

// Their names for a message, "title, artist, ...".
std::string TagNames(const std::vector<WaveTag>& tags);

} // namespace vantrel::encoders
