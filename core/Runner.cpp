#include "Runner.h"

#include "CommandLine.h"

namespace vantrel {

namespace {

struct Encoder {
    std::string EncodingState::*path;
    const char* locateTitle;
    const char* settingName;
    std::vector<std::string> (*arguments)(const EncodingState&);
};

const Encoder L3Enc{&EncodingState::L3EncPath, "Where is L3ENC.EXE?", "L3EncPath", &L3EncArguments};
const Encoder TOMPG{&EncodingState::TOMPGPath, "Where is TOMPG.EXE?", "TOMPGPath", &TOMPGArguments};

RunOutcome Run(const Encoder& encoder, EncodingState& state, EncoderServices& services) {
    // Checked before the locate step, so the user is not asked for an encoder that would not be started.
    if (!state.OutputPath.empty() && services.files.sameFile(state.InputPath, state.OutputPath)) {
        services.reporter.report("Not starting the encoder: the output file " + state.OutputPath +
                                 " is the input file, and encoding would overwrite it.");
        return RunOutcome::OutputIsInput;
    }

    std::string& path = state.*encoder.path;
    if (!services.files.exists(path)) {
        std::string chosen = services.chooser.chooseFile(encoder.locateTitle, {{"Program files (*.exe)", "*.exe"}}, "");
        if (chosen.empty()) {
            return RunOutcome::Cancelled;
        }
        path = chosen;
        services.settings.writeText(encoder.settingName, chosen);
    }

    const LaunchResult launch = services.processes.start(encoder.arguments(state));
    if (!launch.started) {
        services.reporter.report("Cannot start the encoder " + path + ": " + launch.error);
        return RunOutcome::LaunchRefused;
    }
    return RunOutcome::Started;
}

} // namespace

RunOutcome L3EncShell(EncodingState& state, EncoderServices& services) {
    return Run(L3Enc, state, services);
}

RunOutcome TOMPGShell(EncodingState& state, EncoderServices& services) {
    return Run(TOMPG, state, services);
}

RunOutcome StartEncoding(EncodingState& state, EncoderServices& services) {
    return state.Encoder == EncoderKind::TOMPG ? TOMPGShell(state, services) : L3EncShell(state, services);
}

} // namespace vantrel
