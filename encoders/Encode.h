#pragma once

#include "FrameJoin.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vantrel::encoders {

// What one run of an encoder program is asked to do, read from its command line.
struct EncodeJob {
    std::string input;
    std::string output;
    // The output samplerate; none keeps the input's. Either way it is fitted to one MPEG audio can carry.
    std::optional<double> samplerate;
    // The bitrate in kbit/s, for the whole stream or, when perChannel, for each of the input's channels.
    double kbitPerSecond = 0;
    bool perChannel = false;
};

// How the work is spread; an encoder program reads it from the environment.
struct EncodeSettings {
    int threads = 1;
    // Cuts every input long enough into chunks of this length, for measuring chunk lengths; none lets the input's
    // length and the threads decide.
    std::optional<double> chunkSeconds;
    // Where chunks look for a join near their start, and how wide each further window is when they run on.
    JoinReach reach = DefaultJoinReach;
    // Ends the run with a line that counts the joins, for measuring.
    bool reportJoins = false;
    // Called with the input frames encoded so far, on the thread that called Encode, whenever the progress is
    // looked at.
    std::function<void(std::int64_t)> onProgress;
    // Called, from any thread, with each stretch of input samples [from, to) a chunk's encoder is given.
    std::function<void(std::int64_t, std::int64_t)> onEncoded;
};

// The settings VANTREL_ENCODER_THREADS, VANTREL_ENCODER_CHUNK_SECONDS and VANTREL_ENCODER_JOIN_REPORT ask for; a thread
// count that is not a whole number from 1 to MaxEncoderThreads is told on stderr, with the number used instead (every
// core, up to the most).
EncodeSettings SettingsFromEnvironment(const std::string& program);
inline constexpr int MaxEncoderThreads = 64;

// Encodes the job, telling its progress and every adjustment on stderr; throws Failure when it cannot finish.
// Nothing appears under the output's name unless the whole stream was written from an input that did not change
// meanwhile.
void Encode(const std::string& program, const EncodeJob& job, const EncodeSettings& settings);

// A decimal count of at most nine digits, with nothing around it; none otherwise.
std::optional<long> ParseCount(const std::string& text);

// The whole life of an encoder program: reads the job from the arguments after the program name (the parser throws
// UsageFailure when they are not in its form), encodes it, and gives the exit status: 0 when the output is
// complete, 1 on any failure and 2 for arguments out of form, each failure told in one line on stderr.
int RunEncoder(const std::string& program, const std::string& usage, int argc, char** argv,
               const std::function<EncodeJob(std::span<char*>)>& parse);

} // namespace vantrel::encoders
