// Measures the sound service on the PulseAudio null sink of tests/with-pulse (bench/preview/run sets it up):
//   preview-bench tone FILE SECONDS   writes a 44.1 kHz stereo 16-bit tone to play
//   preview-bench latency FILE RUNS MODULE
//                                     time from a play request to the first sound at the sink, beside paplay; MODULE
//                                     is vantrel-sound.so, for a request that comes before it has loaded
//   preview-bench module-play FILE MODULE
//                                     loads MODULE, as the main window does, and plays FILE through its service
//   preview-bench memory FILE         plays FILE to its end through PlayWave and prints the peak resident size
#include <module/Modules.h>
#include <platform/PlatformServices.h>
#include <preview/PlayWave.h>
#include <preview/SdlSoundService.h>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int writeTone(const char* path, double seconds) {
    constexpr int kRate = 44100;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "preview-bench: cannot write %s\n", path);
        return 1;
    }
    std::vector<float> block(2 * kRate);
    const auto frames = static_cast<long>(seconds * kRate);
    for (long done = 0; done < frames;) {
        const long count = std::min<long>(kRate, frames - done);
        for (long i = 0; i < count; ++i) {
            const auto sample = static_cast<float>(
                0.5 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(done + i) / kRate));
            block[static_cast<std::size_t>(2 * i)] = sample;
            block[static_cast<std::size_t>(2 * i + 1)] = sample;
        }
        sf_writef_float(file, block.data(), count);
        done += count;
    }
    sf_close(file);
    return 0;
}

pid_t spawn(std::vector<const char*> argv, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out >= 0) {
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : 0;
}

void end(pid_t pid) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// Listens to the sink's monitor through parec and notes when sound arrives. Both players are timed through the
// same recording path, so its own delay counts the same for each.
class SinkListener {
public:
    SinkListener() {
        int fds[2];
        if (::pipe(fds) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        parec_ = spawn({"parec", "--device=vantrel.monitor", "--format=float32le", "--rate=48000", "--channels=1",
                        "--latency-msec=2", "--raw"},
                       fds[1]);
        ::close(fds[1]);
        input_ = fds[0];
        reader_ = std::thread([this] { read(); });
    }
    ~SinkListener() {
        end(parec_);
        reader_.join();
        ::close(input_);
    }
    SinkListener(const SinkListener&) = delete;
    SinkListener& operator=(const SinkListener&) = delete;

    void waitForQuiet() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return Clock::now() - lastLoud_ > 300ms; });
    }
    void arm() {
        std::lock_guard lock(mutex_);
        heard_.reset();
        armed_ = true;
    }
    std::optional<Clock::time_point> waitForSound() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 5s, [this] { return heard_.has_value(); });
        armed_ = false;
        return heard_;
    }

private:
    void read() {
        float samples[256];
        ssize_t got = 0;
        while ((got = ::read(input_, samples, sizeof samples)) > 0) {
            const auto now = Clock::now();
            const bool loud = std::any_of(samples, samples + got / static_cast<ssize_t>(sizeof(float)),
                                          [](float sample) { return std::fabs(sample) > 0.01F; });
            std::lock_guard lock(mutex_);
            if (loud) {
                lastLoud_ = now;
                if (armed_ && !heard_) {
                    heard_ = now;
                }
            }
            changed_.notify_all();
        }
    }

    pid_t parec_ = 0;
    int input_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point lastLoud_ = Clock::now();
    bool armed_ = false;
    std::optional<Clock::time_point> heard_;
};

struct Series {
    const char* name;
    std::vector<double> ms;
};

void report(Series& series) {
    std::sort(series.ms.begin(), series.ms.end());
    if (series.ms.empty()) {
        std::printf("%-34s no sound heard\n", series.name);
        return;
    }
    std::printf("%-34s median %6.1f ms   min %6.1f   max %6.1f   (%zu runs)\n", series.name,
                series.ms[series.ms.size() / 2], series.ms.front(), series.ms.back(), series.ms.size());
}

template <class Start, class Stop> void timeRequest(SinkListener& listener, Series& series, Start start, Stop stop) {
    listener.waitForQuiet();
    listener.arm();
    const auto requested = Clock::now();
    start();
    if (const auto heard = listener.waitForSound()) {
        series.ms.push_back(std::chrono::duration<double, std::milli>(*heard - requested).count());
    }
    stop();
}

// The worst first click: one made at the start, before the sound module has loaded, so that it waits for the module
// and the libraries it needs. The window loads them once it has been painted; a user who clicks later waits for
// none of it.
int modulePlay(const std::string& path, const char* module) {
    void* handle = ::dlopen(module, RTLD_NOW | RTLD_LOCAL);
    const auto create =
        handle == nullptr
            ? nullptr
            : reinterpret_cast<VantrelNewSoundService>(::dlsym(handle, vantrel::module::NewSoundServiceEntry));
    if (create == nullptr) {
        std::fprintf(stderr, "preview-bench: cannot load %s: %s\n", module, ::dlerror());
        return 1;
    }
    create()->playFile(path, true);
    return 0;
}

int latency(const std::string& path, int runs, const char* module) {
    SinkListener listener;
    Series loading{"vantrel, request as the module loads", {}};
    Series fresh{"vantrel, first request of a run", {}};
    Series later{"vantrel, later request", {}};
    Series paplay{"paplay", {}};
    vantrel::SdlSoundService kept;
    for (int run = 0; run < runs; ++run) {
        pid_t clicked = 0;
        timeRequest(
            listener, loading,
            [&] {
                clicked = spawn({"/proc/self/exe", "module-play", path.c_str(), module}, -1);
            },
            [&] { end(clicked); });
        std::optional<vantrel::SdlSoundService> service;
        timeRequest(
            listener, fresh, [&] { service.emplace().playFile(path, false); }, [&] { service.reset(); });
        // A request for no file stops the sound and closes the device, as the end of a sound does.
        timeRequest(
            listener, later, [&] { kept.playFile(path, false); }, [&] { kept.playFile("/nonexistent", true); });
        pid_t player = 0;
        timeRequest(
            listener, paplay,
            [&] {
                player = spawn({"paplay", path.c_str()}, -1);
            },
            [&] { end(player); });
    }
    report(loading);
    report(fresh);
    report(later);
    report(paplay);
    return 0;
}

int memory(const std::string& path) {
    vantrel::PlatformServices platform;
    vantrel::SdlSoundService sound;
    const auto start = Clock::now();
    vantrel::PlayWave(path, vantrel::WaveWait::UntilEnd, platform.files, sound);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%-34s peak RSS %6ld KiB   (played for %.1f s)\n", path.c_str(), usage.ru_maxrss, seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "tone" && argc == 4) {
        return writeTone(argv[2], std::atof(argv[3]));
    }
    if (mode == "latency" && argc == 5) {
        return latency(argv[2], std::atoi(argv[3]), argv[4]);
    }
    if (mode == "module-play" && argc == 4) {
        return modulePlay(argv[2], argv[3]);
    }
    if (mode == "memory" && argc == 3) {
        return memory(argv[2]);
    }
    std::fprintf(stderr, "usage: preview-bench tone FILE SECONDS | latency FILE RUNS MODULE | memory FILE\n");
    return 2;
}
