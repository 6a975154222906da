#pragma once

#include <core/SoundService.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vantrel {

class AudioOutput;

// Plays sound files through SDL 2 on whatever the desktop runs, decoding with libsndfile while it plays. The
// caller's thread only hands the request to a worker thread, which does all opening, decoding and feeding, so a
// path that blocks or a file that cannot be played never holds the caller up. Failures are silent.
class SdlSoundService final : public SoundService {
public:
    struct Options {
        // SDL audio driver ("pulseaudio", "pipewire", "alsa", "disk", ...); empty lets SDL choose.
        std::string driver;
        // The device to open; empty for the default one. With the "disk" driver, the file the samples go to.
        std::string device;
    };

    SdlSoundService();
    explicit SdlSoundService(Options options);
    ~SdlSoundService() override;
    SdlSoundService(const SdlSoundService&) = delete;
    SdlSoundService& operator=(const SdlSoundService&) = delete;

    void playFile(const std::string& path, bool wait) override;

private:
    void run();
    void play(const std::string& path, AudioOutput& output);
    // Waits up to `timeout` for a newer request or the service's end; true when one came.
    bool interruptedWithin(std::chrono::microseconds timeout);

    const Options options_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The one slot between the caller and the worker: the newest request the worker has not taken yet.
    std::optional<std::string> pending_;
    std::uint64_t requested_ = 0;
    // Every request numbered up to this one is over: played, failed or replaced.
    std::uint64_t finished_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace vantrel
