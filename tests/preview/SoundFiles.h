#pragma once

#include <TempDir.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::test {

// Interleaved float frames, as libsndfile reads them and as the service hands them to a float device.
using Samples = std::vector<float>;

// A tone that is never exactly zero on any channel, so that the silence a device plays around a sound can be told
// from the sound.
Samples tone(int rate, int channels, double seconds, double amplitude = 0.25, double offset = 0.5);

// Writes the samples in a libsndfile format (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...).
void writeSound(const std::string& path, int format, int rate, int channels, const Samples& samples);
// The file's samples as libsndfile decodes them.
Samples decode(const std::string& path);

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readBytes(const std::string& path);
// Native float32 samples, as SDL's disk driver writes them.
Samples readRawFloats(const std::string& path);

// Drops the all-zero frames at both ends.
Samples trimSilence(const Samples& samples, int channels);

testing::AssertionResult sameSamples(const Samples& actual, const Samples& expected);

// Names a table's rows by their `name` field.
template <class Row> std::string rowName(const testing::TestParamInfo<Row>& row) {
    return row.param.name;
}

} // namespace vantrel::test
