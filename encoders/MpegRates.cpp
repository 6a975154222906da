/*
 * Fits a requested samplerate or bitrate to the nearest value in LAME's own tables, so that no
 * copy of them is kept here. The samplerate has to be settled first, because it decides the MPEG
 * version and with it the list of bitrates to search.
 */
#include "MpegRates.h"

#include <lame/lame.h>

#include <cmath>
#include <limits>

namespace vantrel::encoders {

namespace {

// LAME numbers its tables by MPEG version: 0 is MPEG-2, 1 MPEG-1, 2 MPEG-2.5; three samplerates each, and up to
// fifteen bitrates with 0 (free format) first and -1 after the last.
constexpr int MpegVersions = 3;
constexpr int SampleratesPerVersion = 3;
constexpr int BitrateSlots = 16;

int VersionOf(int samplerate) {
    for (int version = 0; version < MpegVersions; ++version) {
        for (int index = 0; index < SampleratesPerVersion; ++index) {
            if (lame_get_samplerate(version, index) == samplerate) {
                return version;
            }
        }
    }
    return -1;
}

} // namespace

Fitted FitSamplerate(double hertz) {
    Fitted fitted{hertz, 0};
    double bestDistance = std::numeric_limits<double>::max();
    for (int version = 0; version < MpegVersions; ++version) {
        for (int index = 0; index < SampleratesPerVersion; ++index) {
            const int candidate = lame_get_samplerate(version, index);
            const double distance = std::fabs(candidate - hertz);
            // The table is not in ascending order, so a tie needs its own test: for 19025, 22050
            // is met before 16000, both 3025 away, and the lower must still win.
            if (distance < bestDistance || (distance == bestDistance && candidate < fitted.used)) {
                bestDistance = distance;
                fitted.used = candidate;
            }
        }
    }
    return fitted;
}

Fitted FitBitrate(double kbitPerSecond, int samplerate) {
    Fitted fitted{kbitPerSecond, 0};
    const int version = VersionOf(samplerate);
    double bestDistance = std::numeric_limits<double>::max();
    // Starts past free format, whose 0 would otherwise end the loop at once.
    for (int index = 1; index < BitrateSlots; ++index) {
        const int candidate = lame_get_bitrate(version, index);
        if (candidate <= 0) {
            break;
        }
        const double distance = std::fabs(candidate - kbitPerSecond);
        // The bitrates ascend, so a strict comparison keeps the lower of two equally near ones:
        // 120 at 44100 Hz stays at 112 when 128 comes up.
        if (distance < bestDistance) {
            bestDistance = distance;
            fitted.used = candidate;
        }
    }
    return fitted;
}

} // namespace vantrel::encoders
