#include "SoundFiles.h"

#include <platform/PosixFileSystem.h>
#include <preview/PlayWave.h>
#include <preview/SdlSoundService.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// The null sink of tests/with-pulse runs at this rate, so nothing on the way is resampled.
constexpr int kRate = 48000;

bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// What the sink plays, recorded from its monitor by parec as stereo floats.
class MonitorRecording {
public:
    explicit MonitorRecording(std::string path)
        : path_(std::move(path)) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const char* argv[] = {"parec",
                              "--device=vantrel.monitor",
                              "--format=float32le",
                              "--rate=48000",
                              "--channels=2",
                              "--latency-msec=10",
                              "--raw",
                              nullptr};
        if (posix_spawnp(&pid_, "parec", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) {
            pid_ = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~MonitorRecording() { stop(); }
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    bool running() const { return pid_ != 0; }
    double seconds() const {
        std::error_code missing;
        const auto bytes = std::filesystem::file_size(path_, missing);
        return missing ? 0.0 : static_cast<double>(bytes) / (2 * sizeof(float)) / kRate;
    }
    Samples stop() {
        if (pid_ != 0) {
            ::kill(pid_, SIGINT);
            ::waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
        return readRawFloats(path_);
    }

private:
    std::string path_;
    pid_t pid_ = 0;
};

struct Sounding {
    double seconds = 0;
    float peak = 0;
    // The longest stretch inside the sound without a sample above the threshold: a dropout shows here.
    double longestQuiet = 0;
};

Samples leftChannel(const Samples& stereo) {
    Samples left(stereo.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = stereo[2 * i];
    }
    return left;
}

Sounding measure(const Samples& samples, float threshold) {
    const auto loud = [&](float sample) { return std::fabs(sample) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    Sounding sounding;
    if (first >= last) {
        return sounding;
    }
    sounding.seconds = static_cast<double>(last - first) / kRate;
    std::ptrdiff_t quiet = 0;
    std::ptrdiff_t longest = 0;
    for (auto it = first; it != last; ++it) {
        sounding.peak = std::max(sounding.peak, std::fabs(*it));
        quiet = loud(*it) ? 0 : quiet + 1;
        longest = std::max(longest, quiet);
    }
    sounding.longestQuiet = static_cast<double>(longest) / kRate;
    return sounding;
}

constexpr double kToneSeconds = 0.5;

class PulsePlayback : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "run this under tests/with-pulse";
        writeSound(wave, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 2, tone(kRate, 2, kToneSeconds, 0.5, 0.0));
    }

    // What reaches the sink while `play` runs, and until whatever was on its way through the server has arrived.
    Sounding heardWhile(const std::function<void()>& play) {
        MonitorRecording recording(dir.path("monitor.raw"));
        EXPECT_TRUE(recording.running()) << "parec did not start";
        EXPECT_TRUE(waitUntil([&] { return recording.seconds() > 0; })) << "parec records nothing";
        play();
        const double recordedAtReturn = recording.seconds();
        EXPECT_TRUE(waitUntil([&] { return recording.seconds() > recordedAtReturn + 0.3; }));
        return measure(leftChannel(recording.stop()), 0.25F);
    }

    TempDir dir;
    std::string wave = dir.path("tone.wav");
};

TEST_F(PulsePlayback, WaitingPlayWaveSoundsTheWholeToneOnTheSink) {
    const Sounding heard = heardWhile([&] {
        const PosixFileSystem files;
        SdlSoundService sound;
        const auto start = std::chrono::steady_clock::now();
        PlayWave(wave, WaveWait::UntilEnd, files, sound);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::duration<double>(kToneSeconds))
            << "PlayWave returned before the sound had ended";
    });
    // The first and last samples over the threshold lie within a period of the tone's ends.
    EXPECT_NEAR(heard.seconds, kToneSeconds, 1.0 / 440);
    EXPECT_NEAR(heard.peak, 0.5F, 0.01F);
    EXPECT_LT(heard.longestQuiet, 0.001);
}

// Without a sound server SDL settles on the next driver it can start, and no device opens behind that one (ALSA
// without a sound card; here the disk driver, writing into a folder that does not exist). A server that comes up
// later is found by the next request.
TEST_F(PulsePlayback, FindsAServerThatStartsAfterTheFirstRequest) {
    const std::string server = std::getenv("PULSE_SERVER");
    ::setenv("SDL_DISKAUDIOFILE", dir.path("missing/sink.raw").c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + dir.path("no-server")).c_str(), 1);
    SdlSoundService sound(SdlSoundService::Options{.driver = "pulseaudio,disk", .device = {}});
    sound.playFile(wave, true);
    ::setenv("PULSE_SERVER", server.c_str(), 1);
    ::unsetenv("SDL_DISKAUDIOFILE");

    // Heard at its level and about its length; whether it plays without a dropout is the first test's matter.
    const Sounding heard = heardWhile([&] { sound.playFile(wave, true); });
    EXPECT_GT(heard.seconds, kToneSeconds - 0.05);
    EXPECT_NEAR(heard.peak, 0.5F, 0.01F);
}

} // namespace
} // namespace vantrel::test
