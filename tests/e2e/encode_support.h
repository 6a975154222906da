#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vantrel::test {

struct EncoderExit {
    int status = -1;
    std::string errors; // what the encoder wrote to stderr
};
// Runs an encoder program with these arguments to its end.
EncoderExit RunEncoder(const std::string& program, const std::vector<std::string>& arguments);

// The whole file, or the empty text when it cannot be read.
std::string ReadFile(const std::string& path);

// A sine tone written with libsndfile as 16-bit PCM WAV.
void WriteTone(const std::string& path, double seconds, int samplerate, int channels);

// What the first MPEG audio frame header of a file says, read without any MP3 library.
struct FrameHeader {
    bool found = false;
    int kbitPerSecond = 0;
    int samplerate = 0;
    bool mono = false;
};
FrameHeader FirstFrameHeader(const std::string& path);

// How long mpg123 decodes the file to, and at which rate; 0 seconds when it cannot decode it.
struct Decoded {
    double seconds = 0;
    int samplerate = 0;
};
Decoded DecodeWithMpg123(const std::string& mp3, const std::string& scratchWav);

// Files in the folder whose names start with the prefix (an encoder's hidden temporary files).
int CountStartingWith(const std::string& folder, const std::string& prefix);

// Polls until no running process has `input` as its first argument, as a detached encoder on it would;
// false when one still runs at the deadline.
bool WaitUntilNoEncoderOn(const std::string& input, std::chrono::milliseconds timeout = std::chrono::seconds(60));

} // namespace vantrel::test
