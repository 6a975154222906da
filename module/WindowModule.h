#pragma once

// The boundary between the programs and vantrel-gui.so, the module that holds everything that needs Qt. The
// programs load it with dlopen only when a window or a dialog is wanted, so command-line mode never loads Qt. Both
// sides include this header and nothing else of each other's; the entry points take plain C types and the one
// interface the logic already shares, FileChooser.
//
// Change InterfaceVersion whenever an entry point is added, removed or changes its type or meaning: a program
// refuses a module of another version, which happens when the two come from different builds or installs.

#include <core/Services.h>

extern "C" {

// The console window's job, as vantrel-console hands it over.
struct VantrelConsoleJob {
    int pid;                 // the encoder, a child of the calling process
    int terminal;            // the near end of the encoder's pseudo-terminal; the window reads it and closes it
    const char* encoderName; // "L3ENC" or "TOMPG"
    const char* outputPath;  // the file the encoder writes
    int outputExisted;       // whether that file was there before the encoder started: stopping keeps it then
    int stopRequests;        // readable when the console is asked to end (see platform/Stopping.h); not closed
};

// The module's interface version; see InterfaceVersion.
using VantrelModuleVersion = int (*)();
// The main window, until the program ends; gives the exit status.
using VantrelRunWindow = int (*)(int argc, char** argv);
// The locate dialog of command-line mode. The caller owns the chooser.
using VantrelNewFileChooser = vantrel::FileChooser* (*)(int* argc, char** argv);
// A refusal of command-line mode in a warning box titled "Vantrel"; returns when the box is closed.
using VantrelShowWarning = void (*)(int* argc, char** argv, const char* message);
// Shows the console window until the encoder has ended and the window has closed; gives the encoder's wait status.
using VantrelRunConsole = int (*)(int* argc, char** argv, const VantrelConsoleJob* job);
}

namespace vantrel::module {

inline constexpr int InterfaceVersion = 2;

inline constexpr const char* FileName = "vantrel-gui.so";
inline constexpr const char* VersionEntry = "vantrel_module_version";
inline constexpr const char* RunWindowEntry = "vantrel_run_window";
inline constexpr const char* NewFileChooserEntry = "vantrel_new_file_chooser";
inline constexpr const char* ShowWarningEntry = "vantrel_show_warning";
inline constexpr const char* RunConsoleEntry = "vantrel_run_console";

} // namespace vantrel::module
