// The bundled encoders carrying what a WAV says about itself (its LIST/INFO strings, a broadcast WAV's description)
// into an ID3v2 tag at the start of the MP3, on one core and in chunks, read back as a music player's library would.
#include "EncodeSupport.h"

#include <RowName.h>
#include <TempDir.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace {

const std::string L3Enc = VANTREL_L3ENC;
const std::string Tompg = VANTREL_TOMPG;
// 12 seconds at 44.1 kHz: cut into two chunks of 191 frames when four threads are asked for.
constexpr std::int64_t InputSamples = 12 * 44100;

// The bytes reach the file unconverted, so a row may hold UTF-8 or, as in Latin1Title, a lone 0xE9
// that is no valid UTF-8.
struct TagText {
    // One of libsndfile's SF_STR_ constants.
    int type;
    std::string bytes;
};

// A stereo tone whose header holds these strings and, when one is given, a broadcast description.
void WriteTaggedWave(const std::string& path, const std::vector<TagText>& texts, const std::string& description) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // Strings and description are set before any audio is written, so that libsndfile puts them
    // ahead of the samples; it refuses a broadcast description once audio has been written.
    for (const TagText& text : texts) {
        ASSERT_EQ(sf_set_string(file, text.type, text.bytes.c_str()), 0) << sf_strerror(file);
    }
    if (!description.empty()) {
        SF_BROADCAST_INFO broadcast{};
        // A fixed field of its own length, NUL-terminated only when the text is shorter.
        std::memcpy(broadcast.description, description.data(),
                    std::min(description.size(), sizeof broadcast.description));
        ASSERT_EQ(sf_command(file, SFC_SET_BROADCAST_INFO, &broadcast, sizeof broadcast), SF_TRUE);
    }
    std::vector<short> samples(2 * InputSamples);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // i / 2 gives left and right the same value, a sawtooth of 100 samples (441 Hz) from
        // -15000 to 99 * 300 - 15000 = 14700. The index is unsigned, so a difference below zero
        // wraps, and the cast to short turns it back into the negative sample.
        samples[i] = static_cast<short>((i / 2 % 100) * 300 - 15000);
    }
    // The count is in frames, one sample for each channel, so the vector holds twice as many
    // shorts.
    ASSERT_EQ(sf_writef_short(file, samples.data(), InputSamples), InputSamples);
    // Closing completes the header's sizes, so it has to happen before an encoder opens the file.
    sf_close(file);
}

// Reads size bytes from at, most significant first. An ID3v2 header stores its size with seven
// bits in each byte, hence bitsPerByte: 00 00 02 01 is 513 with 8 bits and 2 * 128 + 1 = 257 with
// 7.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at, int size, int bitsPerByte = 8) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        // at() throws when the file is cut short, which fails the test instead of reading past the
        // end.
        value = value << bitsPerByte | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

// A frame's text in UTF-8: Latin-1 (encoding 0) or UTF-16 after a byte order mark (1), up to a zero.
std::string TextOf(char encoding, const std::string& bytes) {
    std::u32string codes;
    if (encoding == 0) {
        for (const char byte : bytes) {
            // A Latin-1 byte is its own code point. Without the step through unsigned char, a
            // signed char 0xE9 would widen to 0xFFFFFFE9.
            codes += static_cast<char32_t>(static_cast<unsigned char>(byte));
        }
    } else {
        // The mark FF FE means little-endian; any other first byte is taken as big-endian.
        const bool little = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF;
        // Starts behind the two bytes of the mark; an odd byte at the end is ignored.
        for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
            const auto first = static_cast<unsigned char>(bytes[at]);
            const auto second = static_cast<unsigned char>(bytes[at + 1]);
            const char32_t unit = little ? first | second << 8U : first << 8U | second;
            // A low surrogate completes the high one that the previous round stored as a code of
            // its own. For 𝄞, D834 DD1E becomes 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E.
            if (unit >= 0xDC00 && unit < 0xE000 && !codes.empty()) {
                codes.back() = 0x10000 + ((codes.back() - 0xD800) << 10U) + (unit - 0xDC00);
            } else {
                codes += unit;
            }
        }
    }
    std::string text;
    for (const char32_t code : codes) {
        if (code == 0) {
            break;
        }
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            // é is 0xE9: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
            text += {static_cast<char>(0xC0 | code >> 6U), static_cast<char>(0x80 | (code & 0x3FU))};
        } else if (code < 0x10000) {
            // ♫ is 0x266B and becomes E2 99 AB.
            text += {static_cast<char>(0xE0 | code >> 12U), static_cast<char>(0x80 | (code >> 6U & 0x3FU)),
                     static_cast<char>(0x80 | (code & 0x3FU))};
        } else {
            // 𝄞 is 0x1D11E and becomes F0 9D 84 9E.
            text += {static_cast<char>(0xF0 | code >> 18U), static_cast<char>(0x80 | (code >> 12U & 0x3FU)),
                     static_cast<char>(0x80 | (code >> 6U & 0x3FU)), static_cast<char>(0x80 | (code & 0x3FU))};
        }
    }
    return text;
}

// An ID3v2.3 tag at the start of the file: its size and its text frames in UTF-8, COMM's text after its language
// and description. None when the file starts otherwise.
struct Id3Tag {
    // Counts the tag's own header too, so it is also the offset at which the MP3 stream begins.
    std::size_t size = 0;
    // Keyed by the four-character frame ID; of two frames with the same ID the later one stays.
    std::map<std::string, std::string> frames;
};
std::optional<Id3Tag> ReadId3Tag(const std::string& file) {
    constexpr std::size_t HeaderSize = 10;
    // The length is checked first, so the version byte at index 3 can be read. Only major version
    // 3 is accepted, because other versions lay out their frames differently.
    if (file.size() < HeaderSize || file.compare(0, 3, "ID3") != 0 || file[3] != 3) {
        return std::nullopt;
    }
    Id3Tag tag;
    // The stored size leaves out the ten header bytes: a stored 257 gives 267.
    tag.size = HeaderSize + BigEndian(file, 6, 4, 7);
    // A zero where a frame ID should start is padding and ends the frames. The loop header has no
    // step, as each frame moves at by its own length.
    for (std::size_t at = HeaderSize; at + HeaderSize <= tag.size && file[at] != 0;) {
        const std::string id = file.substr(at, 4);
        // Frame sizes in ID3v2.3 use all eight bits of a byte, unlike the tag's size above.
        const std::size_t size = BigEndian(file, at + 4, 4);
        std::string content = file.substr(at + HeaderSize, size);
        // The first content byte names the encoding. An empty frame counts as Latin-1, and erasing
        // from its empty content does nothing.
        const char encoding = content.empty() ? 0 : content[0];
        content.erase(0, 1);
        // Drops the three-byte language, then the description with its terminator, which is one
        // zero in Latin-1 and two in UTF-16. In Latin-1, "xxx", a zero and "Take 3" leave "Take
        // 3". In UTF-16 the text that remains starts with a byte order mark of its own, as TextOf
        // expects.
        if (id == "COMM") {
            content.erase(0, 3);
            const std::size_t end = encoding == 0 ? content.find('\0') : content.find(std::string(2, '\0'));
            content.erase(0, end + (encoding == 0 ? 1 : 2));
        }
        tag.frames[id] = TextOf(encoding, content);
        at += HeaderSize + size;
    }
    return tag;
}

const std::string OneThread = "VANTREL_ENCODER_THREADS=1";
const std::string FourThreads = "VANTREL_ENCODER_THREADS=4";

// One row: the encoder and how to start it, what the WAV says, and what must come out.
struct Carrying {
    std::string name;
    std::string program;
    std::vector<std::string> options;
    // OneThread or FourThreads; the test compares it with OneThread to decide whether chunks must
    // be reported.
    std::string threads;
    std::vector<TagText> texts;
    std::string description; // the broadcast WAV's
    std::string carried;     // the names the encoder tells
    // Frames that must be present; others in the tag are not looked at.
    std::map<std::string, std::string> frames;
};

class TagCarrying : public testing::TestWithParam<Carrying> {
protected:
    // Both encodes of a test go through here with the row's program, options and threads, so their
    // outputs can differ only through the input WAV. The join report is asked for because the test
    // looks for " chunks: " in stderr.
    test::EncoderExit encode(const std::string& input, const std::string& output) const {
        std::vector<std::string> arguments{work.path(input), work.path(output)};
        arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
        test::EncoderStart start;
        start.environment = {GetParam().threads, "VANTREL_ENCODER_JOIN_REPORT=1"};
        return test::RunEncoder(GetParam().program, arguments, start);
    }

    test::TempDir work;
};

// The frames read back as the WAV gave them, and after the tag the very stream the same audio gives without its
// strings (on one thread, the lame program's): the tag frame's byte count, seek table and CRCs describe the stream
// after the ID3 tag, as LAME's own do. mpg123 finds the stream behind the tag and decodes the input's exact length.
TEST_P(TagCarrying, FramesReadBackAndTheStreamBehindThemIsUnchanged) {
    VANTREL_SKIP_WITHOUT("mpg123");
    const Carrying& row = GetParam();
    // An ASSERT inside the helper only leaves the helper; this wrapper ends the test as well,
    // before an encoder runs on a broken WAV.
    ASSERT_NO_FATAL_FAILURE(WriteTaggedWave(work.path("tagged.wav"), row.texts, row.description));
    ASSERT_NO_FATAL_FAILURE(WriteTaggedWave(work.path("plain.wav"), {}, ""));

    const test::EncoderExit tagged = encode("tagged.wav", "tagged.mp3");
    const test::EncoderExit plain = encode("plain.wav", "plain.mp3");
    ASSERT_EQ(tagged.status, 0) << tagged.errors;
    ASSERT_EQ(plain.status, 0) << plain.errors;
    // The newline after the names makes the match fail when the encoder lists one more.
    EXPECT_NE(tagged.errors.find(": tags carried: " + row.carried + "\n"), std::string::npos) << tagged.errors;
    EXPECT_EQ(plain.errors.find("tags carried"), std::string::npos) << plain.errors;
    EXPECT_EQ(tagged.errors.find(" chunks: ") != std::string::npos, row.threads != OneThread)
        << "chunked as the threads ask: " << tagged.errors;

    const std::string mp3 = test::ReadAll(work.path("tagged.mp3"));
    // Not const, since the lookup by ID below inserts an empty text for a missing frame, which
    // then fails the comparison.
    auto tag = ReadId3Tag(mp3);
    ASSERT_TRUE(tag) << "no ID3v2.3 tag at the start";
    for (const auto& [id, text] : row.frames) {
        EXPECT_EQ(tag->frames[id], text) << id;
    }
    EXPECT_EQ(mp3.substr(tag->size), test::ReadAll(work.path("plain.mp3")));

    const test::Decoded decoded = test::DecodeWithMpg123(work.path("tagged.mp3"), work.path("tagged.decoded.wav"));
    EXPECT_EQ(decoded.samplerate, 44100);
    // Seconds times rate is a floating-point product, so it is rounded before it is compared with
    // the 529200 samples written.
    EXPECT_EQ(std::llround(decoded.seconds * decoded.samplerate), InputSamples);
}

const std::vector<std::string> L3EncOptions{"-br", "128000", "-sr", "44100"};
// The title needs all the branches of TextOf: é lies within Latin-1, ♫ needs UTF-16, and 𝄞 needs a
// surrogate pair.
const std::vector<TagText> Album{{SF_STR_TITLE, "Été à Köln ♫ 𝄞"},  {SF_STR_ARTIST, "Ørsted Quartet"},
                                 {SF_STR_ALBUM, "Live Recordings"}, {SF_STR_DATE, "2023-05-01"},
                                 {SF_STR_TRACKNUMBER, "7/12"},      {SF_STR_GENRE, "Jazz"}};
// The same values as Album, except that TYER holds only a year, so 2023-05-01 arrives as 2023.
const std::map<std::string, std::string> AlbumFrames{
    {"TIT2", "Été à Köln ♫ 𝄞"}, {"TPE1", "Ørsted Quartet"}, {"TALB", "Live Recordings"},
    {"TYER", "2023"},           {"TRCK", "7/12"},           {"TCON", "Jazz"}};
// The encoder's order, not the order in which Album sets the strings: genre comes before track
// here.
const std::string AlbumNames = "title, artist, album, date, genre, track";

// The last two rows settle where COMM comes from: the INFO comment wins when both are there, and
// the broadcast description is used when there is none.
INSTANTIATE_TEST_SUITE_P(
    Encoders, TagCarrying,
    testing::Values(Carrying{"OneThread", L3Enc, L3EncOptions, OneThread, Album, "", AlbumNames, AlbumFrames},
                    Carrying{"Chunked", L3Enc, L3EncOptions, FourThreads, Album, "", AlbumNames, AlbumFrames},
                    Carrying{"TompgChunked", Tompg, {"-B64"}, FourThreads, Album, "", AlbumNames, AlbumFrames},
                    Carrying{"Latin1Title",
                             L3Enc,
                             L3EncOptions,
                             FourThreads,
                             {{SF_STR_TITLE, "Caf\xE9 del Mar"}, {SF_STR_ARTIST, "Ana"}},
                             "",
                             "title, artist",
                             {{"TIT2", "Café del Mar"}, {"TPE1", "Ana"}}},
                    Carrying{"CommentBeforeDescription",
                             L3Enc,
                             L3EncOptions,
                             OneThread,
                             {{SF_STR_COMMENT, "Take 3"}},
                             "Studio B, 1 May",
                             "comment",
                             {{"COMM", "Take 3"}}},
                    Carrying{"DescriptionAsComment",
                             L3Enc,
                             L3EncOptions,
                             OneThread,
                             {{SF_STR_TITLE, "Interview"}},
                             "Studio B, 1 May",
                             "title, comment",
                             {{"TIT2", "Interview"}, {"COMM", "Studio B, 1 May"}}}),
    test::RowName{});

// INFO fields as they come from other programs, in a WAV written byte by byte: numbers LAME's own tag functions refuse
// or rename as genres, texts past libsndfile's 2 KB, and damage. Every encode succeeds; each field that fits is
// carried as it was, and the line names each one left out and why.
struct Fields {
    std::string name;
    std::vector<test::RawChunk> info;
    std::string line; // after "vantrel-l3enc: "; empty: none
    // The complete set apart from TSSE; empty means that the MP3 must have no tag at all.
    std::map<std::string, std::string> frames;
    // Anything but "RIFF" adds a ds64 chunk and moves the audio's size into it.
    std::string form = "RIFF";
    bool listAfterTheAudio = false;
    std::optional<std::uint32_t> listSize{}; // what the LIST's header says; none: its length
};

void PrintTo(const Fields& row, std::ostream* out) {
    *out << row.name;
}

constexpr int FieldsSeconds = 2;

// The list may claim a false size and stand on either side of the audio, as the row says.
std::string WaveWithFields(const Fields& row) {
    std::string samples;
    for (int i = 0; i < FieldsSeconds * 44100; ++i) {
        const auto sample =
            static_cast<std::uint16_t>(std::lround(8000 * std::sin(i * 2 * std::numbers::pi * 440 / 44100)));
        // The same sample for left and right; the cast to 16 unsigned bits keeps a negative
        // value's two's complement form, so -8000 is written as 0xE0C0.
        samples += test::LittleEndian(sample, 2) + test::LittleEndian(sample, 2);
    }
    test::RawChunk list = test::InfoList(row.info);
    list.size = row.listSize;
    // In RF64 a 32-bit size of 0xFFFFFFFF tells the reader to take the real one from ds64.
    const test::RawChunk data{"data", samples, row.form == "RIFF" ? std::nullopt : std::optional<std::uint32_t>(~0U)};
    std::vector<test::RawChunk> chunks;
    if (row.form != "RIFF") {
        // "WAVE" (4), ds64 (8 + 28), the format chunk (8 + 16), then the data and LIST chunks with
        // 8 header bytes each. Two seconds are 88200 * 4 = 352800 bytes of samples, so the sum is
        // 352880 plus the list's body. A chunk added to the file has to be added here too.
        const std::uint64_t riffSize = 4 + 36 + 24 + 8 + samples.size() + 8 + list.body.size();
        // ds64 has to be the first chunk. Its body is the RIFF size, the data size, the sample
        // count and a table length of zero, 28 bytes in all.
        chunks.push_back({"ds64",
                          test::LittleEndian(riffSize, 8) + test::LittleEndian(samples.size(), 8) +
                              test::LittleEndian(FieldsSeconds * 44100, 8) + test::LittleEndian(0, 4),
                          std::nullopt});
    }
    chunks.push_back(test::PcmFormat(2, 44100, 16));
    if (row.listAfterTheAudio) {
        chunks.insert(chunks.end(), {data, list});
    } else {
        chunks.insert(chunks.end(), {list, data});
    }
    return test::RiffFile(chunks, row.form);
}

class InfoFields : public testing::TestWithParam<Fields> {
protected:
    test::TempDir work;
};

TEST_P(InfoFields, EncodeGoesOnAndCarriesEachFieldThatFits) {
    VANTREL_SKIP_WITHOUT("mpg123");
    const Fields& row = GetParam();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the encoder starts.
    std::ofstream(work.path("in.wav"), std::ios::binary) << WaveWithFields(row);

    test::EncoderStart start;
    start.environment = {OneThread};
    const test::EncoderExit exit =
        test::RunEncoder(L3Enc, {work.path("in.wav"), work.path("out.mp3"), "-br", "128000", "-sr", "44100"}, start);

    ASSERT_EQ(exit.status, 0) << exit.errors;
    if (row.line.empty()) {
        EXPECT_EQ(exit.errors.find("tags carried"), std::string::npos) << exit.errors;
    } else {
        // The newlines on both sides demand the whole line, so an additional field or reason would
        // fail.
        EXPECT_NE(exit.errors.find("\nvantrel-l3enc: " + row.line + "\n"), std::string::npos) << exit.errors;
    }
    const std::string mp3 = test::ReadAll(work.path("out.mp3"));
    auto tag = ReadId3Tag(mp3);
    ASSERT_EQ(tag.has_value(), !row.frames.empty()) << "a tag exactly when there is a field to carry";
    if (tag) {
        // TSSE describes the encoder rather than the WAV; without it the maps can be compared
        // exactly, which also catches frames nobody asked for.
        tag->frames.erase("TSSE");
        EXPECT_EQ(tag->frames, row.frames);
    }
    const test::Decoded decoded = test::DecodeWithMpg123(work.path("out.mp3"), work.path("out.wav"));
    EXPECT_EQ(std::llround(decoded.seconds * decoded.samplerate), FieldsSeconds * 44100);
}

const std::string Megabyte(1 << 20, 'm');
// Exactly the limit of 65536 bytes; the row with one more "l" is the first size left out.
const std::string LongestCarried(64 * 1024, 'l');

// Repeats the encoder's wording, so a change to its message or limit has to be made here too.
std::string LeftOut(const std::string& name, std::size_t bytes) {
    return name + " (" + std::to_string(bytes) + " bytes; a field is carried up to 65536)";
}

// At least count * 1000 bytes, ending on a whole piece. Each piece carries its own offset ("take
// 0", then "take 24"), so a lost or repeated stretch shows up in the comparison. Equal counts give
// equal texts, which lets a row use one call as input and another as expectation.
std::string Kilobytes(int count) {
    std::string text;
    while (text.size() < static_cast<std::size_t>(count) * 1000) {
        text += "Été à Köln, take " + std::to_string(text.size()) + "; ";
    }
    return text;
}

// Sizes of 0xFFFFFFF0 reach far past the end of the file, and the title must still come out as the
// three bytes that are there. In the last row empty fields count as absent: no line and no tag.
INSTANTIATE_TEST_SUITE_P(
    Encoders, InfoFields,
    testing::Values(
        Fields{"NoGenreInId3v1",
               {{"INAM", "Song", {}}, {"IGNR", "255", {}}},
               "tags carried: title, genre",
               {{"TIT2", "Song"}, {"TCON", "255"}}},
        Fields{"GenreOnePastId3v1sList", {{"IGNR", "148", {}}}, "tags carried: genre", {{"TCON", "148"}}},
        Fields{"NegativeGenre", {{"IGNR", "-1", {}}}, "tags carried: genre", {{"TCON", "-1"}}},
        Fields{"GenreBeyondAByte", {{"IGNR", "300", {}}}, "tags carried: genre", {{"TCON", "300"}}},
        // LAME would write "Rock" and "Jazz".
        Fields{"GenreNumberOfAKnownGenre", {{"IGNR", "17", {}}}, "tags carried: genre", {{"TCON", "17"}}},
        Fields{"GenreInLowerCase", {{"IGNR", "jazz", {}}}, "tags carried: genre", {{"TCON", "jazz"}}},
        Fields{
            "UnknownGenre", {{"IGNR", "Chiptune Ballads", {}}}, "tags carried: genre", {{"TCON", "Chiptune Ballads"}}},
        Fields{"TitleOf3KilobytesThenAnArtist",
               {{"INAM", Kilobytes(3), {}}, {"IART", "Ana", {}}},
               "tags carried: title, artist",
               {{"TIT2", Kilobytes(3)}, {"TPE1", "Ana"}}},
        Fields{
            "LongestTitleCarried", {{"INAM", LongestCarried, {}}}, "tags carried: title", {{"TIT2", LongestCarried}}},
        Fields{"TitleOneByteTooLong",
               {{"INAM", LongestCarried + "l", {}}, {"IART", "Ana", {}}},
               "tags carried: artist; left out: " + LeftOut("title", 65537),
               {{"TPE1", "Ana"}}},
        Fields{"MegabyteStrings",
               {{"INAM", Megabyte, {}}, {"IART", Megabyte, {}}, {"IPRD", "Live", {}}, {"ICMT", Megabyte, {}}},
               "tags carried: album; left out: " + LeftOut("title", 1 << 20) + ", " + LeftOut("artist", 1 << 20) +
                   ", " + LeftOut("comment", 1 << 20),
               {{"TALB", "Live"}}},
        Fields{"OnlyAMegabyteTitle",
               {{"INAM", Megabyte, {}}},
               "tags carried: none; left out: " + LeftOut("title", 1 << 20),
               {}},
        // ffmpeg's -metadata track=7/12.
        Fields{"PartAsTheTrack", {{"IPRT", "7/12", {}}}, "tags carried: track", {{"TRCK", "7/12"}}},
        Fields{"TrackBeforePart", {{"IPRT", "7/12", {}}, {"ITRK", "3", {}}}, "tags carried: track", {{"TRCK", "3"}}},
        Fields{"Rf64WithTheListAfterTheAudio",
               {{"INAM", "Wide", {}}, {"IGNR", "255", {}}},
               "tags carried: title, genre",
               {{"TIT2", "Wide"}, {"TCON", "255"}},
               "RF64",
               true},
        Fields{"FieldAndListSizesPastTheEnd",
               {{"IART", "Ana", {}}, {"INAM", "Cut", 0xFFFFFFF0}},
               "tags carried: title, artist",
               {{"TIT2", "Cut"}, {"TPE1", "Ana"}},
               "RIFF",
               true,
               0xFFFFFFF0},
        Fields{"EmptyFields", {{"INAM", "", {}}, {"IGNR", "", {}}}, "", {}}),
    test::RowName{});

} // namespace
} // namespace vantrel
