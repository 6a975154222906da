#include "AudioOutput.h"

#include <algorithm>
#include <utility>

namespace vantrel {

namespace {

constexpr std::size_t TailBuffers = 3;

// No recording has a lower rate: a header that claims one (1 Hz, say) is broken, and the file is not played. Played
// at its rate, it would hold the device for minutes (see bufferFrames); resampled, SDL converts 512 of its frames at a
// time, which at 1 Hz are hundreds of megabytes of sound at once.
constexpr int LowestRate = 1000;
// PulseAudio plays no higher rate; SDL resamples a file above it.
constexpr int HighestDeviceRate = 384000;

int DeviceRate(int fileRate) {
    return std::min(fileRate, HighestDeviceRate);
}

// About 20 ms a device buffer, never more than 32 ms: short enough that a sound starts soon after its request, and
// that closing the device, which waits for the buffer in play, takes no time. SDL's audio thread sleeps a buffer at a
// time; sized in frames, a buffer at a very low rate would hold the next sound and the program's end for minutes.
Uint16 BufferFrames(int rate) {
    Uint16 frames = 32;
    while (frames < 8192 && frames < rate / 50) {
        frames = static_cast<Uint16>(frames * 2);
    }
    return frames;
}

} // namespace

AudioOutput::AudioOutput(std::string driver, std::string device)
    : driver_(std::move(driver))
    , deviceName_(std::move(device)) {}

AudioOutput::~AudioOutput() {
    close();
    stopAudio();
    // The worker is not a thread SDL started, so SDL does not free what it keeps for the thread (its error text).
    SDL_TLSCleanup();
}

bool AudioOutput::startAudio() {
    if (audioStarted_) {
        return true;
    }
    // The program handles its own signals; SDL must not take SIGINT and SIGTERM from it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Vantrel");
    if (!driver_.empty()) {
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver_.c_str(), SDL_HINT_OVERRIDE);
    }
    // Tried again at the next request when it fails: the sound server may have come up since.
    audioStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return audioStarted_;
}

void AudioOutput::stopAudio() {
    if (audioStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
    }
}

bool AudioOutput::openDevice(int rate, int channels) {
    SDL_AudioSpec wanted{};
    wanted.freq = DeviceRate(rate);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = BufferFrames(wanted.freq);
    // Opened at the file's own rate and channels, the sound server does any resampling, and a device that takes
    // them gets the samples unchanged.
    device_ = SDL_OpenAudioDevice(deviceName_.empty() ? nullptr : deviceName_.c_str(), 0, &wanted, &obtained_,
                                  SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device_ == 0) {
        return false;
    }
    deviceRate_ = wanted.freq;
    channels_ = channels;
    return true;
}

bool AudioOutput::begin(int rate, int channels) {
    stop();
    // SDL 2 plays up to 7.1; SDL_AudioSpec keeps the channel count in a byte.
    if (channels < 1 || channels > 8 || rate < LowestRate || !startAudio()) {
        return false;
    }
    if (device_ != 0 && (DeviceRate(rate) != deviceRate_ || channels != channels_)) {
        close();
    }
    if (device_ == 0 && !openDevice(rate, channels)) {
        // Started without a sound server, SDL settles on a driver behind which no device opens (ALSA without a
        // card). Started afresh at the next request, it finds a server that has come up since.
        stopAudio();
        return false;
    }
    converter_ = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), rate, obtained_.format,
                                    obtained_.channels, obtained_.freq);
    if (converter_ == nullptr) {
        return false;
    }
    soundRate_ = rate;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

std::size_t AudioOutput::framesPerBuffer() const {
    const auto frames = static_cast<long long>(obtained_.samples) * soundRate_;
    return static_cast<std::size_t>((frames + obtained_.freq - 1) / obtained_.freq);
}

bool AudioOutput::moveConverted() {
    const int available = SDL_AudioStreamAvailable(converter_);
    if (available <= 0) {
        return true;
    }
    converted_.resize(static_cast<std::size_t>(available));
    const int got = SDL_AudioStreamGet(converter_, converted_.data(), available);
    return got >= 0 && SDL_QueueAudio(device_, converted_.data(), static_cast<Uint32>(got)) == 0;
}

bool AudioOutput::write(const float* frames, std::size_t count) {
    const auto bytes = static_cast<int>(count * static_cast<std::size_t>(channels_) * sizeof(float));
    return converter_ != nullptr && SDL_AudioStreamPut(converter_, frames, bytes) == 0 && moveConverted();
}

bool AudioOutput::finish() {
    if (converter_ == nullptr || SDL_AudioStreamFlush(converter_) != 0 || !moveConverted()) {
        return false;
    }
    // SDL takes the queue a device buffer at a time and writes a buffer to the backend only once the one before is
    // out; and closing the device drops what the backend still holds. With this silence queued behind the sound,
    // the queue runs empty only after the sound's last buffer has gone on to be played.
    const std::vector<std::uint8_t> silence(static_cast<std::size_t>(obtained_.size) * TailBuffers, obtained_.silence);
    return SDL_QueueAudio(device_, silence.data(), static_cast<Uint32>(silence.size())) == 0;
}

std::chrono::microseconds AudioOutput::queued() const {
    if (device_ == 0) {
        return {};
    }
    const auto bytesPerSecond =
        static_cast<long long>(SDL_AUDIO_BITSIZE(obtained_.format) / 8) * obtained_.channels * obtained_.freq;
    const auto bytes = static_cast<long long>(SDL_GetQueuedAudioSize(device_));
    return std::chrono::microseconds(bytesPerSecond > 0 ? bytes * 1000000 / bytesPerSecond : 0);
}

void AudioOutput::stop() {
    if (device_ != 0) {
        SDL_ClearQueuedAudio(device_);
    }
    if (converter_ != nullptr) {
        SDL_FreeAudioStream(converter_);
        converter_ = nullptr;
    }
}

void AudioOutput::close() {
    if (converter_ != nullptr) {
        SDL_FreeAudioStream(converter_);
        converter_ = nullptr;
    }
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

} // namespace vantrel
