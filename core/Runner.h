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

RunOutcome L3EncShell(EncodingState& state, EncoderServices& services);
RunOutcome TOMPGShell(EncodingState& state, EncoderServices& services);
// Runs the runner of the chosen encoder.
RunOutcome StartEncoding(EncodingState& state, EncoderServices& services);

} // namespace vantrel
