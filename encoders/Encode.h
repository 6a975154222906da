#pragma once

#include "EncodeSettings.h"

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vantrel::encoders {

class CoreLoad;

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

// The settings VANTREL_ENCODER_THREADS, VANTREL_ENCODER_CHUNK_SECONDS and VANTREL_ENCODER_JOIN_REPORT ask for. Without
// a thread count the encoding takes the cores that are free when it starts (FreeCores), up to MaxEncoderThreads; a
// count that is not a whole number from 1 to MaxEncoderThreads is told on stderr, with the number used instead.
EncodeSettings SettingsFromEnvironment(const std::string& program, const CoreLoad& load);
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
