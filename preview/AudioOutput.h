#pragma once

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// One SDL audio device, fed by queueing samples converted from float frames. Every SDL call of the sound service
// goes through here, all on the service's worker thread.
class AudioOutput {
public:
    // An empty driver lets SDL choose (it honours SDL_AUDIODRIVER); an empty device names the default one. For SDL's
    // "disk" driver the device is the file the samples are written to.
    AudioOutput(std::string driver, std::string device);
    // Call on the thread that used it.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Silences what still plays and gets ready for frames of this rate and channel count, keeping the open device
    // when it was opened for them. False when there is no audio system or device that takes them, when SDL cannot
    // convert them for the device, and for a rate below 1000 Hz, which only a broken header claims.
    bool begin(int rate, int channels);
    bool write(const float* frames, std::size_t count);
    // How many frames of the sound begun make one device buffer.
    std::size_t framesPerBuffer() const;
    // Queues what the converter still holds, then enough silence that an empty queue means the sound is out of the
    // program's hands; call once the frames have run out.
    bool finish();
    // How long the queued sound that the device has not taken yet lasts.
    std::chrono::microseconds queued() const;
    // Silence at once; the device stays open for the next sound.
    void stop();
    void close();

private:
    bool startAudio();
    void stopAudio();
    bool openDevice(int rate, int channels);
    bool moveConverted();

    std::string driver_;
    std::string deviceName_;
    bool audioStarted_ = false;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec obtained_{};
    int deviceRate_ = 0;
    int channels_ = 0;
    int soundRate_ = 0;
    SDL_AudioStream* converter_ = nullptr;
    std::vector<std::uint8_t> converted_;
};

} // namespace vantrel
