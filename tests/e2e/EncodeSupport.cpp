/*
 * Helpers for end-to-end tests of an encoder: they write input sound files, run the encoder as a
 * child process and measure what it produced. A test typically writes a tone, passes its path to
 * RunEncoder, then reads the result back through FirstFrameHeader, which parses the bytes itself,
 * or DecodeWithMpg123, which goes through mpg123 and libsndfile. Levels are in dB below full scale
 * on both the writing and the decoding side, so the two can be compared. Setup failures such as a
 * file that cannot be created throw, while unreadable results come back as default values for the
 * test to check.
 */
#include "EncodeSupport.h"

#include "CliRun.h"

#include <Processes.h>

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <regex>
#include <signal.h>
#include <span>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantrel::test {

namespace fs = std::filesystem;

namespace {

// Layer III bitrates by header index: MPEG-1, then MPEG-2 and 2.5.
constexpr std::array<int, 15> Mpeg1Kbit{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 15> Mpeg2Kbit{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// MPEG-1 rates only; FirstFrameHeader halves them for MPEG-2 and quarters them for MPEG-2.5, so
// the order here must follow the header's rate index.
constexpr std::array<int, 3> Mpeg1Hz{44100, 48000, 32000};

// Arguments in a command line are separated by NUL, so the text from the first NUL on must be
// exactly the input between two NULs. With input "/a.wav", "enc\0/a.wav\0-x\0" matches, but
// "enc\0/a.wav.bak\0" does not, nor does the path as a later argument.
bool EncoderRunsOn(const std::string& input) {
    const std::string second = '\0' + input + '\0';
    const std::vector<std::string> lines = test::RunningCommandLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        const std::size_t first = line.find('\0');
        return first != std::string::npos && line.compare(first, second.size(), second) == 0;
    });
}

// The exit status, or 128 plus the signal that ended it; a run still going after a minute is killed.
// The share of the signal's power at one frequency (the Goertzel algorithm's single bin).
double ShareAt(const std::vector<double>& signal, double hertz, int samplerate) {
    double real = 0;
    double imaginary = 0;
    double power = 0;
    const double step = 2 * std::numbers::pi * hertz / samplerate;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        real += signal[i] * std::cos(step * static_cast<double>(i));
        imaginary += signal[i] * std::sin(step * static_cast<double>(i));
        power += signal[i] * signal[i];
    }
    const auto count = static_cast<double>(signal.size());
    // The factor 2 / (count * power) scales a pure sine to 1: with amplitude A over N samples the
    // squared sums give (A*N/2)^2 and power is A*A*N/2. Silence gives 0 instead of dividing by
    // zero.
    return power == 0 ? 0 : 2 * (real * real + imaginary * imaginary) / (count * power);
}

} // namespace

// Queues file actions that the child carries out in order before it executes the program, then
// waits for it and collects what it wrote.
EncoderExit RunEncoder(const std::string& program, const std::vector<std::string>& arguments,
                       const EncoderStart& start) {
    char capturePath[] = "/tmp/vantrel-encoder-XXXXXX";
    // Close-on-exec keeps this descriptor out of the encoder; the copies that dup2 makes as
    // descriptors 1 and 2 do not inherit the flag and stay open.
    const int capture = ::mkostemp(capturePath, O_CLOEXEC);
    if (capture < 0) {
        throw std::runtime_error("cannot make a temporary file");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Queued before the open of stdin, so a relative start.input is looked up in this folder.
    if (!start.folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str());
    }
    const std::string input = start.input.empty() ? "/dev/null" : start.input;
    if (start.streams == Streams::AllClosed) {
        posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    }
    std::array<int, 2> pipe{-1, -1};
    switch (start.streams) {
    case Streams::Captured:
        // Both streams share one open file and so one offset, which makes their output follow on
        // in the order written instead of overwriting each other.
        posix_spawn_file_actions_adddup2(&actions, capture, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, capture, STDERR_FILENO);
        break;
    case Streams::OutputsClosed:
    case Streams::AllClosed:
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
        break;
    case Streams::ErrorsReaderGone:
        // The read end is closed before the spawn, so the encoder's first write to stderr already
        // meets a broken pipe. Only stdout reaches the capture file in this case.
        if (::pipe2(pipe.data(), O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
        ::close(pipe[0]);
        posix_spawn_file_actions_adddup2(&actions, capture, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
        break;
    }
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = ExecVector(texts);
    // This list is the child's whole environment: nothing is inherited from the test, so even PATH
    // is unset unless the caller lists it.
    std::vector<std::string> environmentTexts = start.environment;
    std::vector<char*> environment = ExecVector(environmentTexts);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so program has to be a path. It returns its error
    // directly, and on failure exit.status keeps its initial -1.
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (pipe[1] >= 0) {
        ::close(pipe[1]);
    }
    EncoderExit exit;
    if (error == 0) {
        // When WaitForEnd gives no status, the run is reported as 128 + 9 = 137, as for a process
        // ended by SIGKILL.
        exit.status = WaitForEnd(pid, std::chrono::minutes(1)).value_or(128 + SIGKILL);
    }
    ::close(capture);
    // The file is read by name, so this has to come after the wait and before the unlink.
    exit.errors = ReadAll(capturePath);
    ::unlink(capturePath);
    return exit;
}

void WriteTone(const std::string& path, double seconds, int samplerate, int channels) {
    SF_INFO info{};
    info.samplerate = samplerate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    // Rounded, because a product that lands just below a whole number would lose a frame if
    // truncated.
    const auto frames = static_cast<std::size_t>(std::lround(seconds * samplerate));
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            const double hertz = 440.0 * (channel + 1);
            samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)] =
                static_cast<float>(0.5 *
                                   std::sin(2 * std::numbers::pi * hertz * static_cast<double>(frame) / samplerate));
        }
    }
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
}

// Builds the samples in memory and sums the power of what a reader should hear alongside, so the
// returned level accounts for the damage too.
double WriteTone(const std::string& path, const Tone& tone) {
    SF_INFO info{};
    info.samplerate = tone.samplerate;
    info.channels = tone.channels;
    info.format = tone.format;
    // Opened here, as libsndfile's own open cuts a path at 1023 bytes.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // SF_TRUE hands the descriptor to libsndfile, so sf_close closes it as well.
    SNDFILE* file = descriptor < 0 ? nullptr : sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    }
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    constexpr std::array<double, 5> Damage{std::numeric_limits<double>::quiet_NaN(), Infinity, -Infinity, 1e30, -1e30};
    constexpr std::size_t DamageEvery = 50;
    const auto frames = static_cast<std::size_t>(std::lround(tone.seconds * tone.samplerate));
    const auto channels = static_cast<std::size_t>(tone.channels);
    std::vector<double> samples(frames * channels);
    double power = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto frame = static_cast<double>(i / channels);
        double value = tone.peak * std::sin(2 * std::numbers::pi * tone.hertz * frame / tone.samplerate);
        // The count runs over interleaved samples: index 49 gets NaN, 99 +Inf, 149 -Inf, 199 1e30,
        // 249 -1e30, 299 NaN again. These indexes are all odd, so in a stereo file the damage
        // falls on the second channel only.
        if (tone.damaged && i % DamageEvery == DamageEvery - 1) {
            value = Damage.at(i / DamageEvery % Damage.size());
        }
        samples[i] = value;
        // NaN is tested first because clamp would pass it through and turn the whole sum into NaN.
        // Infinities and 1e30 count as 1 or -1.
        const double heard = std::isnan(value) ? 0 : std::clamp(value, -1.0, 1.0);
        power += heard * heard;
    }
    sf_writef_double(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    // An undamaged sine with peak 0.5 has a mean square of 0.125, which gives about -9.03 dB.
    return 10 * std::log10(power / static_cast<double>(samples.size()));
}

void WriteWaveClaimingRate(const std::string& path, std::uint32_t samplerate) {
    constexpr std::uint32_t Frames = 8000;
    // The data stays at 8000 two-byte frames whatever rate is claimed, so a header saying 16000 Hz
    // describes half a second.
    std::ofstream(path, std::ios::binary) << PcmWave(1, samplerate, 16, Frames, std::string(2 * Frames, '\0'));
}

FrameHeader FirstFrameHeader(const std::string& path) {
    const std::string text = ReadAll(path);
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::size_t at = 0;
    if (bytes.size() >= 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
        // An ID3v2 tag can contain bytes that look like a frame sync, so it is skipped. Its size
        // is stored seven bits to a byte and leaves out the ten-byte tag header: size bytes 0, 0,
        // 2, 1 mean 257, so the search starts at 267.
        at = 10 +
             ((bytes[6] & 0x7FU) << 21U | (bytes[7] & 0x7FU) << 14U | (bytes[8] & 0x7FU) << 7U | (bytes[9] & 0x7FU));
    }
    // The bound keeps all four header bytes in range; an empty file or a tag size beyond the end
    // skips the loop and gives found = false.
    for (; at + 4 <= bytes.size(); ++at) {
        if (bytes[at] != 0xFF || (bytes[at + 1] & 0xE0U) != 0xE0U) {
            continue;
        }
        const unsigned version = (bytes[at + 1] >> 3U) & 3U; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const unsigned layer = (bytes[at + 1] >> 1U) & 3U;   // 1 is Layer III
        const unsigned bitrateIndex = bytes[at + 2] >> 4U;
        const unsigned rateIndex = (bytes[at + 2] >> 2U) & 3U;
        // Rejecting reserved values filters out chance sync patterns and also keeps the table
        // lookups below in range. Bitrate index 0, free format, has no rate to report and is
        // passed over too.
        if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
            continue;
        }
        // Bytes FF FB 90 00 give version 3, bitrate index 9 and rate index 0: 128 kbit/s at 44100
        // Hz, not mono. With F3 as the second byte it is MPEG-2, so 80 kbit/s at 22050 Hz.
        const int divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
        FrameHeader header;
        header.found = true;
        header.kbitPerSecond = version == 3 ? Mpeg1Kbit.at(bitrateIndex) : Mpeg2Kbit.at(bitrateIndex);
        header.samplerate = Mpeg1Hz.at(rateIndex) / divisor;
        header.mono = (bytes[at + 3] >> 6U) == 3U;
        return header;
    }
    return {};
}

Samples ReadSamples(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return {};
    }
    Samples read{info.samplerate, info.channels,
                 std::vector<double>(static_cast<std::size_t>(info.frames * info.channels))};
    sf_readf_double(file, read.interleaved.data(), info.frames);
    sf_close(file);
    return read;
}

Decoded DecodeWithMpg123(const std::string& mp3, const std::string& scratchWav, double toneHertz) {
    int status = -1;
    Capture({"mpg123", "-q", "-w", scratchWav, mp3}, {"PATH=/usr/bin:/bin"}, &status);
    const Samples read = status == 0 ? ReadSamples(scratchWav) : Samples{};
    // A failed decode and a file without samples both end here, which keeps the divisions by
    // channels and by sample count below from meeting zero.
    if (read.interleaved.empty()) {
        return {};
    }
    const auto channels = static_cast<std::size_t>(read.channels);
    const std::vector<double>& samples = read.interleaved;

    Decoded decoded{static_cast<double>(samples.size() / channels) / read.samplerate, read.samplerate};
    double sum = 0;
    double power = 0;
    std::vector<double> first;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        sum += samples[i];
        power += samples[i] * samples[i];
        if (i % channels == 0) {
            first.push_back(samples[i]);
        }
    }
    const auto count = static_cast<double>(samples.size());
    // Pure silence keeps the default -1000, as log10(0) would give minus infinity.
    decoded.rmsDb = power > 0 ? 10 * std::log10(power / count) : decoded.rmsDb;
    decoded.mean = sum / count;
    decoded.toneShare = ShareAt(first, toneHertz, read.samplerate);
    return decoded;
}

std::string WithoutThreadCount(const std::string& line) {
    // Matches only at the end of the line, in singular or plural; a line without this ending comes
    // back unchanged.
    static const std::regex Count("; using [0-9]+ threads?$");
    return std::regex_replace(line, Count, "; using N threads");
}

// Looks at the folder's direct entries only and counts subfolders as well as files; a folder that
// cannot be opened throws.
int CountStartingWith(const std::string& folder, const std::string& prefix) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        count += entry.path().filename().string().starts_with(prefix) ? 1 : 0;
    }
    return count;
}

bool WaitUntilNoEncoderOn(const std::string& input, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The check comes before the deadline test, so even a zero timeout looks once and returns true
    // if no encoder is running.
    while (EncoderRunsOn(input)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace vantrel::test
