#pragma once

namespace vantrel::encoders {

// A value the caller asked for, and what the encoder will use; they differ when MPEG audio cannot carry the request.
struct Fitted {
    double requested = 0;
    int used = 0;
    bool changed() const { return requested != used; }
};

// The samplerate MPEG audio can carry that is nearest to the one asked for (22000 gives 22050).
Fitted FitSamplerate(double hertz);

// The bitrate, in kbit/s, that LAME can write at this samplerate and that is nearest to the one asked for; between
// two equally near ones the lower wins, as LAME itself chooses. The samplerate must be one that FitSamplerate gives.
Fitted FitBitrate(double kbitPerSecond, int samplerate);

} // namespace vantrel::encoders
