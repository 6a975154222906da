#pragma once

#include <Processes.h>
#include <WaveFiles.h>

#include <sndfile.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::test {

struct EncoderExit {
    int status = -1;
    std::string errors; // what the encoder wrote to stderr and stdout
};

// What an encoder's standard descriptors are when it starts.
enum class Streams {
    Captured,         // stdout and stderr caught together
    OutputsClosed,    // stdout and stderr closed
    AllClosed,        // stdin, stdout and stderr closed
    ErrorsReaderGone, // stderr a pipe whose reader has already gone, as with `2>&1 | head -1` once head has ended
};

struct EncoderStart {
    std::string folder; // its working folder; empty keeps ours
    std::string input;  // its stdin; empty is /dev/null (none with Streams::AllClosed)
    Streams streams = Streams::Captured;
    std::vector<std::string> environment; // its whole environment, "NAME=value" each
};

// Runs an encoder program with these arguments to its end (killed after a minute).
EncoderExit RunEncoder(const std::string& program, const std::vector<std::string>& arguments,
                       const EncoderStart& start = {});

// A sine tone written with libsndfile as 16-bit PCM WAV, 440 Hz on the first channel and 880 Hz on the second.
void WriteTone(const std::string& path, double seconds, int samplerate, int channels);

// A tone of one frequency in every channel, in any format libsndfile writes.
struct Tone {
    double seconds = 3.0;
    int samplerate = 44100;
    int channels = 2;
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    double hertz = 440;
    double peak = 0.5;
    // Every 50th sample NaN, +Inf, -Inf, 1e30 or -1e30 in turn, as a broken effect leaves them in a float file.
    bool damaged = false;
};
// Writes the tone and gives its RMS level in dB below full scale as a reader should take it: NaN as silence,
// anything beyond full scale clipped to it.
double WriteTone(const std::string& path, const Tone& tone);

// A PCM WAV header whose samplerate field holds this value, with a second of 16-bit mono silence after it.
void WriteWaveClaimingRate(const std::string& path, std::uint32_t samplerate);

// What the first MPEG audio frame header of a file says, read without any MP3 library.
struct FrameHeader {
    bool found = false;
    int kbitPerSecond = 0;
    int samplerate = 0;
    bool mono = false;
};
FrameHeader FirstFrameHeader(const std::string& path);

// What mpg123 decodes the file to; 0 seconds when it cannot decode it.
// A sound file's samples as libsndfile reads them, interleaved; no channels when it cannot be read.
struct Samples {
    int samplerate = 0;
    int channels = 0;
    std::vector<double> interleaved;
};
Samples ReadSamples(const std::string& path);

struct Decoded {
    double seconds = 0;
    int samplerate = 0;
    double rmsDb = -1000; // all channels together, in dB below full scale
    double mean = 0;      // the DC offset, as a share of full scale
    double toneShare = 0; // the share of the first channel's power at the frequency asked for
};

// Ends the test as skipped when a tool it runs is missing; scripts/test installs them all.
#define VANTREL_SKIP_WITHOUT(tool)                                                                                     \
    if (!vantrel::test::OnPath(tool))                                                                                  \
    GTEST_SKIP() << (tool) << " is not installed (scripts/test installs it)"

Decoded DecodeWithMpg123(const std::string& mp3, const std::string& scratchWav, double toneHertz = 440);

// The line with the thread count an encoder chose for itself ("; using 2 threads") written as "; using N threads": the
// count depends on how busy the machine is when it starts.
std::string WithoutThreadCount(const std::string& line);

// Files in the folder whose names start with the prefix (an encoder's hidden temporary files).
int CountStartingWith(const std::string& folder, const std::string& prefix);

// Polls until no running process has `input` as its first argument, as a detached encoder on it would;
// false when one still runs at the deadline.
bool WaitUntilNoEncoderOn(const std::string& input, std::chrono::milliseconds timeout = std::chrono::seconds(60));

} // namespace vantrel::test
