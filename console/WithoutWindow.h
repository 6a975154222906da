#pragma once

#include <platform/EncoderRun.h>
#include <platform/StopRequests.h>

#include <string>

namespace vantrel::console {

// How an encoder run without a window ended.
struct WindowlessEnd {
    int waitStatus = 0;
    std::string lastLine; // the last line the encoder wrote that holds more than blanks, without its line break
};

// The console with no window to show: the encoder's output goes where ours goes, until the encoder has ended and
// its terminal has nothing more to read. When our stderr is gone (a closed pipe), the terminal is read all the same,
// so that the encoder never waits to write. A stop request stops the run as the window's "yes" does.
WindowlessEnd RunWithoutWindow(EncoderRun& run, const StopRequests& requests);

} // namespace vantrel::console
