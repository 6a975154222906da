/*
 * Runs PlayWave over a table of paths and wait modes against a fake file system and a fake sound
 * service, then compares the recorded requests with each row's expected list.
 */
#include "SoundFiles.h"

#include <FakeServices.h>
#include <preview/PlayWave.h>

#include <gtest/gtest.h>

#include <ostream>

#include <utility>
#include <vector>

namespace vantrel {
namespace {

struct PlayWaveCase {
    const char* name;
    std::string file;
    WaveWait wait;
    std::vector<std::pair<std::string, bool>> expected; // path, wait
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row type's namespace.
void PrintTo(const PlayWaveCase& row, std::ostream* out) {
    *out << row.name;
}

class PlayWaveTest : public testing::TestWithParam<PlayWaveCase> {};

TEST_P(PlayWaveTest, RequestsOnlyAnExistingFileWithThePathUnchanged) {
    const PlayWaveCase& row = GetParam();
    // The empty path is listed to show that PlayWave itself turns it away, whatever the file system says.
    test::FakeFileSystem files;
    // Lookup matches whole strings, so a PlayWave that trimmed the outer spaces would find no file
    // and fail SpacesKept.
    files.files = {"C:\\WAV\\SONG.WAV", " /music/a song.wav ", ""};
    test::FakeSound sound;
    PlayWave(row.file, row.wait, files, sound);
    // Comparing the whole list also catches a repeated request; an empty list means playFile was
    // never called.
    EXPECT_EQ(sound.played, row.expected);
}

// Row names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Calls, PlayWaveTest,
    testing::Values(PlayWaveCase{"EmptyPath", "", WaveWait::None, {}},
                    PlayWaveCase{"NoFileThere", "/music/gone.wav", WaveWait::None, {}},
                    PlayWaveCase{"NoFileThereWhenWaiting", "/music/gone.wav", WaveWait::UntilEnd, {}},
                    PlayWaveCase{"NoWait", "C:\\WAV\\SONG.WAV", WaveWait::None, {{"C:\\WAV\\SONG.WAV", false}}},
                    PlayWaveCase{"Wait", "C:\\WAV\\SONG.WAV", WaveWait::UntilEnd, {{"C:\\WAV\\SONG.WAV", true}}},
                    PlayWaveCase{
                        "SpacesKept", " /music/a song.wav ", WaveWait::None, {{" /music/a song.wav ", false}}}),
    test::rowName<PlayWaveCase>);

} // namespace
} // namespace vantrel
