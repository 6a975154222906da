#pragma once

#include <platform/EncoderOnPty.h>

#include <string>

namespace vantrel::console {

class StopRequests;

// The console with no window to show: the encoder's output goes where ours goes, until the encoder has ended and
// its terminal has nothing more to read. A stop request stops the encoder's process group as the window's "yes"
// does, and removes an output the run created. Gives the encoder's wait status; closes the terminal.
int RunWithoutWindow(const EncoderOnPty& encoder, const StopRequests& requests, const std::string& outputPath,
                     bool outputExisted);

} // namespace vantrel::console
