#pragma once

#include "EncodingState.h"
#include "Services.h"

namespace vantrel {

struct EncoderServices {
    FileSystem& files;
    FileChooser& chooser;
    SettingsWriter& settings;
    ProcessStarter& processes;
    Reporter& reporter;
};

enum class RunOutcome {
    Started,       // the encoder process was started
    Cancelled,     // the locate dialog was cancelled: nothing started, stored or changed
    LaunchRefused, // the platform refused to start the encoder; reported, the stored path kept
    OutputIsInput, // the output names the input file; reported, nothing started
};

// Starts the chosen encoder, asking where it is first when it is not located yet. No shell is involved: the encoder
// starts from an argument vector through services.processes.
RunOutcome StartEncoding(EncodingState& state, EncoderServices& services);

// StartEncoding in two halves, for a caller that must not wait for the start itself (the window, whose start may run
// Wine's tools for seconds). The first half asks and stores what it must and builds the launch; it ends the run
// early with its outcome (Cancelled, OutputIsInput) or gives Started and the launch to start. The second half takes
// what the starter said and reports a refusal.
struct PreparedRun {
    RunOutcome outcome = RunOutcome::Started;
    Launch launch;
};
PreparedRun PrepareEncoding(EncodingState& state, EncoderServices& services);
RunOutcome LaunchOutcome(const Launch& launch, const LaunchResult& result, Reporter& reporter);

} // namespace vantrel
