/*
 * Fills the encoding state from the settings and the tables, and carries out command-line mode
 * from input path to exit status. DoCommandExec adds the two file paths to the state, hands it to
 * StartEncoding and turns the outcome into a status. It saves the encoder choice on both ways out,
 * whether or not anything was started.
 */
#include "Startup.h"

#include "Encoders.h"
#include "Tables.h"

namespace vantrel {

void LoadSettings(EncodingState& state, SettingsReader& settings) {
    for (const Encoder& encoder : Encoders()) {
        // A path that cannot be read becomes empty, which the runner takes as not located and asks
        // for.
        state.*encoder.path = settings.read(std::string(encoder.settingName)).value_or("");
    }
    // Absent or unknown text leaves the state's encoder as it was, which is L3ENC in a fresh
    // state.
    if (const Encoder* chosen = EncoderByToken(settings.read("DefaultEncoder").value_or(""))) {
        state.Encoder = chosen->kind;
    }
}

std::string UnreadableSettings(const SettingsReader& settings) {
    if (const std::string store = settings.lockedStore(); !store.empty()) {
        return "Cannot read the settings: they are locked by another Vantrel (" + store + ").";
    }
    if (const std::string store = settings.unusableStore(); !store.empty()) {
        return "Cannot use the settings: " + store +
               " (or its journal) is not a settings file of Vantrel's, so it is left alone; going on with the "
               "defaults, and nothing will be remembered.";
    }
    return {};
}

void FillTables(EncodingState& state) {
    state.BitrateEntries = BitrateTable();
    state.BitrateIndex = DefaultBitrateIndex;
    state.SamplerateEntries = SamplerateTable();
    state.SamplerateIndex = DefaultSamplerateIndex;
}

std::string ArgumentText(int argc, const char* const* argv) {
    std::string text;
    // Starts past the program's name. The arguments "my" and "song.wav" give "my song.wav", so an
    // unquoted name with single spaces comes back whole.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        text += argv[i];
    }
    return text;
}

void TerminateApp(const EncodingState& state, SettingsWriter& settings) {
    settings.writeText("DefaultEncoder", std::string(EncoderOf(state.Encoder).token));
}

ExitStatus DoCommandExec(EncodingState& state, const std::string& argumentText, EncoderServices& services) {
    state.InputPath = argumentText;
    state.OutputPath = OutputNameFor(argumentText);
    // Refused before the locate step: nobody is asked for an encoder, and a script can tell that nothing was encoded.
    if (!services.files.isReadableFile(argumentText)) {
        TerminateApp(state, services.settings);
        services.reporter.report("Nothing to encode: " + argumentText + " is not a readable file.");
        return ExitStatus::InputNotReadable;
    }
    const RunOutcome outcome = StartEncoding(state, services);
    TerminateApp(state, services.settings);
    switch (outcome) {
    case RunOutcome::Started:
        return ExitStatus::Started;
    case RunOutcome::Cancelled:
        // Only this outcome is reported here; the runner has already reported a refused launch or
        // an output that is the input.
        services.reporter.report("No encoder started: " + std::string(EncoderOf(state.Encoder).programName) +
                                 " was not located.");
        return ExitStatus::NotLocated;
    case RunOutcome::LaunchRefused:
        return ExitStatus::LaunchRefused;
    case RunOutcome::OutputIsInput:
        return ExitStatus::OutputIsInput;
    }
    return ExitStatus::NotLocated;
}

} // namespace vantrel
