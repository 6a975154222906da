#pragma once

// The console window's entry in the window module, as vantrel-console calls it: plain C types only, since the two
// are built apart and meet through dlsym.

extern "C" {

struct VantrelConsoleJob {
    int pid;                 // the encoder, a child of the calling process
    int terminal;            // the near end of the encoder's pseudo-terminal; the window reads it and closes it
    const char* encoderName; // "L3ENC" or "TOMPG"
    const char* outputPath;  // the file the encoder writes
};

// Shows the console window until the encoder has ended and the window has closed; gives the encoder's wait status.
using VantrelRunConsole = int (*)(int* argc, char** argv, const VantrelConsoleJob* job);
}

namespace vantrel::console {
inline constexpr const char* RunConsoleEntry = "vantrel_run_console";
}
