#include "Runner.h"

#include "Encoders.h"

namespace vantrel {

namespace {

// Why a chosen file cannot be the encoder, or the empty text when it may be. A wrong choice would be stored and
// fail at every later start, so it is refused while the user can still choose again.
std::string WhyNotAnEncoder(const Encoder& encoder, const std::string& path, ProgramFile file) {
    std::string why;
    switch (file) {
    case ProgramFile::Runnable:
        return {};
    case ProgramFile::Missing:
        why = "there is no such file";
        break;
    case ProgramFile::Folder:
        why = "it is a folder";
        break;
    case ProgramFile::NotRunnable:
        why = "it is neither marked executable nor a Windows program";
        break;
    case ProgramFile::OwnProgram:
        why = "it is part of Vantrel itself, not an encoder (the bundled one is " + std::string(encoder.bundledName) +
              ")";
        break;
    }
    return "Cannot use " + path + " as " + std::string(encoder.programName) + ": " + why + ". Choose another file.";
}

// The locate dialog, again after each refused choice, until a usable program is chosen or the user cancels.
std::string Locate(const Encoder& encoder, EncoderServices& services) {
    for (;;) {
        std::string chosen =
            services.chooser.chooseFile(std::string(encoder.locateTitle), {{"Program files (*.exe)", "*.exe"}}, "");
        if (chosen.empty()) {
            return chosen;
        }
        const std::string why = WhyNotAnEncoder(encoder, chosen, services.files.programFile(chosen));
        if (why.empty()) {
            return chosen;
        }
        services.reporter.report(why);
    }
}

PreparedRun Prepare(const Encoder& encoder, EncodingState& state, EncoderServices& services) {
    // Checked before the locate step, so the user is not asked for an encoder that would not be started.
    if (!state.OutputPath.empty() && services.files.sameFile(state.InputPath, state.OutputPath)) {
        services.reporter.report("Not starting the encoder: the output file " + state.OutputPath +
                                 " is the input file, and encoding would overwrite it.");
        return {RunOutcome::OutputIsInput, {}};
    }

    std::string& path = state.*encoder.path;
    // A stored part of Vantrel itself came from a pick that nothing refused then; it is asked for again.
    if (!services.files.exists(path) || services.files.programFile(path) == ProgramFile::OwnProgram) {
        std::string chosen = Locate(encoder, services);
        if (chosen.empty()) {
            return {RunOutcome::Cancelled, {}};
        }
        path = chosen;
        services.settings.writeText(std::string(encoder.settingName), chosen);
    }
    return {RunOutcome::Started, Launch{encoder.arguments(state), std::string(encoder.token), state.OutputPath}};
}

RunOutcome Run(const Encoder& encoder, EncodingState& state, EncoderServices& services) {
    const PreparedRun prepared = Prepare(encoder, state, services);
    if (prepared.outcome != RunOutcome::Started) {
        return prepared.outcome;
    }
    return LaunchOutcome(prepared.launch, services.processes.start(prepared.launch), services.reporter);
}

} // namespace

RunOutcome StartEncoding(EncodingState& state, EncoderServices& services) {
    return Run(EncoderOf(state.Encoder), state, services);
}

PreparedRun PrepareEncoding(EncodingState& state, EncoderServices& services) {
    return Prepare(EncoderOf(state.Encoder), state, services);
}

RunOutcome LaunchOutcome(const Launch& launch, const LaunchResult& result, Reporter& reporter) {
    if (result.started) {
        return RunOutcome::Started;
    }
    reporter.report("Cannot start the encoder " + launch.argv.front() + ": " + result.error);
    return RunOutcome::LaunchRefused;
}

} // namespace vantrel
