#include "Runner.h"

#include "CommandLine.h"

namespace vantrel {

namespace {

struct Encoder {
    std::string EncodingState::*path;
    const char* name;
    const char* locateTitle;
    const char* settingName;
    std::vector<std::string> (*arguments)(const EncodingState&);
};

const Encoder L3Enc{&EncodingState::L3EncPath, "L3ENC", "Where is L3ENC.EXE?", "L3EncPath", &L3EncArguments};
const Encoder TOMPG{&EncodingState::TOMPGPath, "TOMPG", "Where is TOMPG.EXE?", "TOMPGPath", &TOMPGArguments};

const Encoder& Chosen(const EncodingState& state) {
    return state.Encoder == EncoderKind::TOMPG ? TOMPG : L3Enc;
}

PreparedRun Prepare(const Encoder& encoder, EncodingState& state, EncoderServices& services) {
    // Checked before the locate step, so the user is not asked for an encoder that would not be started.
    if (!state.OutputPath.empty() && services.files.sameFile(state.InputPath, state.OutputPath)) {
        services.reporter.report("Not starting the encoder: the output file " + state.OutputPath +
                                 " is the input file, and encoding would overwrite it.");
        return {RunOutcome::OutputIsInput, {}};
    }

    std::string& path = state.*encoder.path;
    if (!services.files.exists(path)) {
        std::string chosen = services.chooser.chooseFile(encoder.locateTitle, {{"Program files (*.exe)", "*.exe"}}, "");
        if (chosen.empty()) {
            return {RunOutcome::Cancelled, {}};
        }
        path = chosen;
        services.settings.writeText(encoder.settingName, chosen);
    }
    return {RunOutcome::Started, Launch{encoder.arguments(state), encoder.name, state.OutputPath}};
}

RunOutcome Run(const Encoder& encoder, EncodingState& state, EncoderServices& services) {
    const PreparedRun prepared = Prepare(encoder, state, services);
    if (prepared.outcome != RunOutcome::Started) {
        return prepared.outcome;
    }
    return LaunchOutcome(prepared.launch, services.processes.start(prepared.launch), services.reporter);
}

} // namespace

RunOutcome L3EncShell(EncodingState& state, EncoderServices& services) {
    return Run(L3Enc, state, services);
}

RunOutcome TOMPGShell(EncodingState& state, EncoderServices& services) {
    return Run(TOMPG, state, services);
}

RunOutcome StartEncoding(EncodingState& state, EncoderServices& services) {
    return Run(Chosen(state), state, services);
}

PreparedRun PrepareEncoding(EncodingState& state, EncoderServices& services) {
    return Prepare(Chosen(state), state, services);
}

RunOutcome LaunchOutcome(const Launch& launch, const LaunchResult& result, Reporter& reporter) {
    if (result.started) {
        return RunOutcome::Started;
    }
    reporter.report("Cannot start the encoder " + launch.argv.front() + ": " + result.error);
    return RunOutcome::LaunchRefused;
}

} // namespace vantrel
