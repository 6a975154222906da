#pragma once

#include <string>
#include <vector>

namespace vantrel::encoders {

class WaveReader;

// One text a WAV file says about itself, with the ID3v2 frame that carries it into the MP3.
struct WaveTag {
    std::string name;  // as a message names it: "title", "artist", ...
    std::string frame; // TIT2, TPE1, TALB, TYER, TCON, TRCK or COMM
    std::u16string text;
};

// What a file says about itself: the texts the tag carries, and for each one it cannot, its name and why.
struct WaveTags {
    std::vector<WaveTag> carried;
    std::vector<std::string> leftOut; // "title (1048576 bytes; ...)"
};

// The longest text a field may have to be carried: far more than any title or liner note, while a tag of every
// field this long still starts playing at once and stays far within the 256 MB an ID3v2 tag can hold. Longer ones
// are damage, or something else stored in the wrong place.
inline constexpr std::size_t MostFieldBytes = 64 * 1024;

// The title, artist, album, date, genre, track and comment of a WAVE file's LIST/INFO chunk, read from the file
// itself so that each is carried whole however long, up to MostFieldBytes: IPRT is the track where there is no ITRK,
// and the bext description the comment where there is none. Other formats give what libsndfile reads of them. Empty
// texts are left out without a word. Each text is read as UTF-8 when it is valid UTF-8 and as Latin-1 otherwise. A
// date that starts with a year gives the year, all that an ID3v2.3 TYER frame holds.
WaveTags ReadWaveTags(const WaveReader& input);

// The line that names what was carried and what was left out, "tags carried: title, artist"; empty when neither.
std::string TagsLine(const WaveTags& tags);

} // namespace vantrel::encoders
