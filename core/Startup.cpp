#include "Startup.h"

#include "Tables.h"

namespace vantrel {

namespace {

struct TextOf {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(std::int32_t number) const { return std::to_string(number); }
};

} // namespace

std::string StartupText(const RegValue& value) {
    std::string text = std::visit(TextOf{}, value);
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}

void LoadSettings(EncodingState& state, SettingsReader& settings) {
    state.L3EncPath = StartupText(settings.read("L3EncPath"));
    state.TOMPGPath = StartupText(settings.read("TOMPGPath"));
    const std::string token = StartupText(settings.read("DefaultEncoder"));
    if (token == "L3ENC") {
        state.Encoder = EncoderKind::L3ENC;
    } else if (token == "TOMPG") {
        state.Encoder = EncoderKind::TOMPG;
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
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        text += argv[i];
    }
    return text;
}

void TerminateApp(const EncodingState& state, SettingsWriter& settings) {
    settings.writeText("DefaultEncoder", state.Encoder == EncoderKind::TOMPG ? "TOMPG" : "L3ENC");
}

int DoCommandExec(EncodingState& state, const std::string& argumentText, EncoderServices& services) {
    state.InputPath = argumentText;
    state.OutputPath = OutputNameFor(argumentText);
    // Refused before the locate step: nobody is asked for an encoder, and a script can tell that nothing was encoded.
    if (!services.files.isReadableFile(argumentText)) {
        TerminateApp(state, services.settings);
        services.reporter.report("Nothing to encode: " + argumentText + " is not a readable file.");
        return 4;
    }
    const RunOutcome outcome = StartEncoding(state, services);
    TerminateApp(state, services.settings);
    switch (outcome) {
    case RunOutcome::Started:
        return 0;
    case RunOutcome::Cancelled:
        services.reporter.report(std::string("No encoder started: ") +
                                 (state.Encoder == EncoderKind::TOMPG ? "TOMPG.EXE" : "L3ENC.EXE") +
                                 " was not located.");
        return 1;
    case RunOutcome::LaunchRefused:
        return 2;
    case RunOutcome::OutputIsInput:
        return 3;
    }
    return 1;
}

} // namespace vantrel
