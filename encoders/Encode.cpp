/*
 * Encodes one recording into an MP3 file and wraps that work for a command-line program.
 * RunEncoder gets a job from the caller's parser, adds the settings from the environment and turns
 * exceptions into exit codes. Encode checks the input and settles the format before it makes the
 * output, then encodes in chunks when there is a plan for them and with one LAME instance
 * otherwise. The output is committed only once audio has been encoded and the input has been
 * checked for changes; a failure before that leaves Encode as an exception.
 */
#include "Encode.h"

#include "CoreLoad.h"
#include "Failure.h"
#include "Id3v2Tag.h"
#include "Mp3Stream.h"
#include "MpegRates.h"
#include "ParallelEncode.h"
#include "PendingOutput.h"
#include "Progress.h"
#include "WaveReader.h"
#include "WaveTags.h"

#include <platform/Bootstrap.h>
#include <platform/OneLine.h>
#include <platform/SameFile.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

namespace vantrel::encoders {

namespace {

// Below this, a header's samplerate is damage rather than a recording: LAME would resample every second of it into
// hours of MP3, in a buffer that grows with the ratio.
constexpr int LowestInputSamplerate = 1000;

// Stream formatting gives up to six significant digits without trailing zeros: 127.5 becomes
// "127.5", where std::to_string would write "127.500000".
std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Input that cannot be encoded throws, while a requested rate that MPEG audio lacks is replaced by
// the fitted one with a notice. The samplerate is settled first, because the bitrates that can be
// written depend on it.
StreamFormat ChooseFormat(const std::string& program, const EncodeJob& job, const WaveReader& input) {
    if (input.channels() < 1 || input.channels() > 2) {
        throw Failure(job.input + " has " + std::to_string(input.channels()) +
                      " channels; MPEG audio carries one or two");
    }
    if (input.samplerate() < LowestInputSamplerate) {
        throw Failure("cannot encode " + job.input + ": its header gives a samplerate of " +
                      std::to_string(input.samplerate()) + " Hz, and the encoder takes " +
                      std::to_string(LowestInputSamplerate) + " Hz and more");
    }
    const Fitted samplerate = FitSamplerate(job.samplerate.value_or(input.samplerate()));
    if (samplerate.changed()) {
        std::cerr << program << ": MPEG audio cannot carry " << Number(samplerate.requested) << " Hz; encoding at "
                  << samplerate.used << " Hz\n";
    }
    // A bitrate per channel is multiplied out before it is fitted: 64 for each of two channels
    // asks for 128 kbit/s in all.
    const double asked = job.perChannel ? job.kbitPerSecond * input.channels() : job.kbitPerSecond;
    const Fitted bitrate = FitBitrate(asked, samplerate.used);
    if (bitrate.changed()) {
        std::cerr << program << ": " << Number(bitrate.requested) << " kbit/s cannot be written at " << samplerate.used
                  << " Hz; encoding at " << bitrate.used << " kbit/s\n";
    }
    return {input.samplerate(), samplerate.used, input.channels(), bitrate.used};
}

// One LAME instance over the whole input, from where the reader stands; gives the frames encoded.
std::int64_t EncodeWhole(WaveReader& input, Mp3Stream& stream, PendingOutput& output, Progress& progress) {
    std::vector<int> block;
    std::int64_t done = 0;
    // A read of 0 frames ends the loop, so an input without audio gives 0, which Encode then
    // refuses.
    while (const std::int64_t frames = input.read(block, BlockFrames)) {
        const auto mp3 = stream.encode(block, frames);
        output.append(mp3.data(), mp3.size());
        done += frames;
        progress.show(done);
    }
    // Flushes what LAME still holds back; without it the end of the recording would be missing.
    // The tag is asked for only afterwards, since its counts describe just what has been encoded
    // so far.
    const auto tail = stream.finish();
    output.append(tail.data(), tail.size());
    // Empty when LAME left the tag out because a frame is too small to hold it (the lowest bitrates).
    const std::vector<unsigned char> tag = stream.tagFrame();
    // LAME starts its stream with a placeholder for this frame, so the finished tag replaces bytes
    // already appended instead of adding more.
    if (!tag.empty()) {
        output.overwriteStart(tag.data(), tag.size());
    }
    return done;
}

// Why an input with no audio in it is refused.
std::string NoAudio(const std::string& path, const WaveReader& input) {
    // Tells a header that promises audio from one that promises none: 441000 frames at 44100 Hz
    // are reported as 10 seconds that never came.
    const auto promised = input.promisedFrames();
    if (promised && *promised > 0) {
        return "cannot encode " + path + ": its header says " +
               OneDecimal(static_cast<double>(*promised) / input.samplerate()) + " s, but no audio follows it";
    }
    return "cannot encode " + path + ": it holds no audio";
}

} // namespace

// Unusable values never stop the encode. A thread count outside the range is replaced with a
// notice, while an unusable chunk length silently leaves the default in place.
EncodeSettings SettingsFromEnvironment(const std::string& program, const CoreLoad& load) {
    EncodeSettings settings;
    // A lambda, so that the load is measured only when its answer is needed: SystemCoreLoad sleeps
    // between its looks, 4 times 2 ms in all.
    const auto free = [&] { return std::min(FreeCores(load), MaxEncoderThreads); };
    const char* threads = std::getenv("VANTREL_ENCODER_THREADS");
    if (threads == nullptr) {
        settings.threads = free();
    } else {
        const auto count = ParseCount(threads);
        if (count && *count >= 1 && *count <= MaxEncoderThreads) {
            settings.threads = static_cast<int>(*count);
        } else {
            // A count above the limit is brought down to it; 0 or text that is no number gets the
            // free cores, as if the variable were not set.
            settings.threads = count && *count > MaxEncoderThreads ? MaxEncoderThreads : free();
            std::cerr << program << ": VANTREL_ENCODER_THREADS=\"" << OneLine(threads)
                      << "\" is not a whole number from 1 to " << MaxEncoderThreads << "; using " << settings.threads
                      << (settings.threads == 1 ? " thread\n" : " threads\n");
        }
    }
    // Only the variable's presence counts, so an empty value turns the report on too.
    settings.reportJoins = std::getenv("VANTREL_ENCODER_JOIN_REPORT") != nullptr;
    if (const char* text = std::getenv("VANTREL_ENCODER_CHUNK_SECONDS")) {
        if (const auto seconds = ParseCount(text); seconds && *seconds > 0) {
            settings.chunkSeconds = static_cast<double>(*seconds);
        }
    }
    return settings;
}

void Encode(const std::string& program, const EncodeJob& job, const EncodeSettings& settings) {
    // Comes before the output is made, since writing there would destroy the recording still to be
    // read.
    if (SameFile(job.input, job.output)) {
        throw Failure("the output " + job.output + " is the input file; refusing to overwrite it");
    }
    WaveReader input(job.input);
    // Only a regular file is refused by its frame count this early; other input is judged further
    // down by what was really encoded.
    if (input.regular() && input.frames() == 0) {
        throw Failure(NoAudio(job.input, input));
    }
    const StreamFormat format = ChooseFormat(program, job, input);
    // Made before the output even when chunks are encoded, so that a format LAME refuses leaves no file behind.
    Mp3Stream stream(format);
    std::optional<PendingOutput> output(std::in_place, job.output);
    const WaveTags tags = ReadWaveTags(input);
    // The ID3v2 tag is handed over before any audio is appended.
    output->lead(Id3v2Tag(tags.carried));

    std::cerr << program << ": " << OneLine(job.input) << " -> " << OneLine(job.output) << ", " << format.kbitPerSecond
              << " kbit/s, " << format.outputSamplerate << " Hz, " << (format.channels == 1 ? "mono" : "stereo")
              << '\n';
    if (const std::string line = TagsLine(tags); !line.empty()) {
        std::cerr << program << ": " << line << '\n';
    }
    Progress progress(program, input.frames(), settings.onProgress);
    std::optional<std::int64_t> done;
    // Without a plan `done` stays empty, which sends the input to the single encoder below.
    if (const auto plan = PlanChunks(input, format, settings)) {
        const JoinCounts counts = EncodeInChunks(input, format, *plan, settings, *output, progress);
        done = counts.samples;
        // The progress line is ended first so that the report starts on a line of its own. The
        // samples encoded twice are input samples, hence the division by the input's samplerate:
        // 88200 at 44100 Hz are 2 seconds.
        if (settings.reportJoins) {
            progress.endLine();
            std::cerr << program << ": " << plan->chunks() << " chunks: " << counts.joined << " joined, "
                      << counts.ranOn << " after the chunk before ran on, " << counts.dropped << " dropped; "
                      << OneDecimal(static_cast<double>(counts.ranOnSamples) / format.inputSamplerate)
                      << " s encoded twice by running on; joined at frames";
            for (const std::int64_t frame : counts.joinFrames) {
                std::cerr << ' ' << frame;
            }
            std::cerr << '\n';
        }
    }
    if (!done) {
        done = EncodeWhole(input, stream, *output, progress);
    }
    // Catches input whose lack of audio shows only on reading it, before an output without sound
    // is committed.
    if (*done == 0) {
        throw Failure(NoAudio(job.input, input));
    }
    // Has to stand before commit(), so that a failure here leaves the output uncommitted.
    input.checkUnchanged();
    const std::string written = output->commit();
    progress.endLine();
    if (const auto promised = input.promisedFrames()) {
        std::cerr << program << ": the header of " << OneLine(job.input) << " says "
                  << OneDecimal(static_cast<double>(*promised) / input.samplerate()) << " s; "
                  << OneDecimal(static_cast<double>(*done) / input.samplerate()) << " s are there and were encoded\n";
    }
    progress.finish(OneLine(written), static_cast<double>(*done) / input.samplerate());
}

// Takes digits alone, so a sign, a space or a decimal point gives nothing, while "08" gives 8.
// Nine digits reach at most 999999999, which fits even a 32-bit long, so the conversion below
// cannot overflow and its result needs no check.
std::optional<long> ParseCount(const std::string& text) {
    constexpr std::size_t MaxDigits = 9;
    if (text.empty() || text.size() > MaxDigits || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Returns the exit code: 0 when the file was written, 2 when the command line cannot be used, 1
// for other failures. Handlers are tried in order, so the one for UsageFailure must stay before
// the general one for its code and usage hint to be reached.
int RunEncoder(const std::string& program, const std::string& usage, int argc, char** argv,
               const std::function<EncodeJob(std::span<char*>)>& parse) {
    if (!bootstrap::Settle(bootstrap::Program::Encoder)) {
        return 1;
    }
    try {
        // A program can be started with no arguments at all, not even its own name.
        const std::span<char*> arguments =
            argc > 1 ? std::span<char*>(argv + 1, static_cast<std::size_t>(argc - 1)) : std::span<char*>();
        const EncodeJob job = parse(arguments);
        // Vantrel passes its fields on as they are: an empty one is named for what it is.
        if (job.input.empty()) {
            throw UsageFailure("no input file named");
        }
        if (job.output.empty()) {
            throw UsageFailure("no output file named");
        }
        // The settings are worked out only after both names are known to be there, so a bad
        // command line is answered without measuring the load.
        Encode(program, job, SettingsFromEnvironment(program, SystemCoreLoad()));
        return 0;
    } catch (const UsageFailure& failure) {
        std::cerr << program << ": " << OneLine(failure.what()) << " (usage: " << program << ' ' << usage << ")\n";
        return 2;
    } catch (const std::exception& failure) {
        // A failure names files and arguments as the user gave them, which must neither break its line nor drive the
        // terminal.
        std::cerr << program << ": " << OneLine(failure.what()) << '\n';
        return 1;
    }
}

} // namespace vantrel::encoders
