#include "SoundFiles.h"

#include <preview/PlayWave.h>

#include <gtest/gtest.h>

#include <ostream>

#include <set>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

class FakeFileSystem : public FileSystem {
public:
    explicit FakeFileSystem(std::set<std::string> files)
        : files_(std::move(files)) {}
    bool exists(const std::string& path) const override { return files_.contains(path); }
    bool isReadableFile(const std::string& path) const override { return files_.contains(path); }
    bool sameFile(const std::string& a, const std::string& b) const override { return a == b; }

private:
    std::set<std::string> files_;
};

struct Request {
    std::string path;
    bool wait;
    bool operator==(const Request&) const = default;
};

class RecordingSoundService : public SoundService {
public:
    void playFile(const std::string& path, bool wait) override { requests.push_back({path, wait}); }
    std::vector<Request> requests;
};

struct PlayWaveCase {
    const char* name;
    std::string file;
    std::int16_t wait;
    std::vector<Request> expected;
};

void PrintTo(const PlayWaveCase& row, std::ostream* out) {
    *out << row.name;
}

class PlayWaveTest : public testing::TestWithParam<PlayWaveCase> {};

TEST_P(PlayWaveTest, RequestsOnlyAnExistingFileWithThePathUnchanged) {
    const PlayWaveCase& row = GetParam();
    // The empty path is listed to show that PlayWave itself turns it away, whatever the file system says.
    const FakeFileSystem files({"C:\\WAV\\SONG.WAV", " /music/a song.wav ", ""});
    RecordingSoundService sound;
    PlayWave(row.file, row.wait, files, sound);
    EXPECT_EQ(sound.requests, row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PlayWaveTest,
    testing::Values(PlayWaveCase{"EmptyPath", "", 0, {}}, PlayWaveCase{"NoFileThere", "/music/gone.wav", 0, {}},
                    PlayWaveCase{"NoWait", "C:\\WAV\\SONG.WAV", 0, {{"C:\\WAV\\SONG.WAV", false}}},
                    PlayWaveCase{"Wait", "C:\\WAV\\SONG.WAV", 1, {{"C:\\WAV\\SONG.WAV", true}}},
                    PlayWaveCase{"NegativeWaitWaits", "C:\\WAV\\SONG.WAV", -1, {{"C:\\WAV\\SONG.WAV", true}}},
                    PlayWaveCase{"SpacesKept", " /music/a song.wav ", 0, {{" /music/a song.wav ", false}}}),
    test::rowName<PlayWaveCase>);

} // namespace
} // namespace vantrel
