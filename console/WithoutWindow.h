#pragma once

#include <platform/EncoderOnPty.h>

#include <string>

namespace vantrel::console {

class StopRequests;

// How an encoder run without a window ended.
struct WindowlessEnd {
    int waitStatus = 0;
    std::string lastLine; // the last line the encoder wrote that holds more than blanks, without its line break
};

// The console with no window to show: the encoder's output goes where ours goes, until the encoder has ended and
// its terminal has nothing more to read. When our stderr is gone (a closed pipe), the terminal is read all the same,
// so that the encoder never waits to write. A stop request stops the encoder's process group as the window's "yes"
// does, and removes an output the run created. Closes the terminal.
WindowlessEnd RunWithoutWindow(const EncoderOnPty& encoder, const StopRequests& requests, const std::string& outputPath,
                               bool outputExisted);

} // namespace vantrel::console
