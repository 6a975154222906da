#pragma once

// The boundary between the programs and their loadable modules, which hold everything that needs Qt, SDL or D-Bus:
//   vantrel-gui.so             the main window and command-line mode's dialogs (Qt Widgets, the store)
//   vantrel-console-window.so  an encoder's console window and its ready notice (Qt Widgets, Qt D-Bus)
//   vantrel-sound.so           the Play picture's sound (SDL 2, libsndfile)
// A program loads one with dlopen only when it is wanted: command-line mode never loads Qt, and the main window
// appears without the libraries of the sound and the notice, which take longer to load than the window to paint.
// Once loaded, a module stays loaded until the process ends (module/ModuleLoader.h says why).
// Each side includes this header and nothing else of the other's; the entry points take plain C types and the
// interfaces the logic already shares, FileChooser and SoundService.
//
// Change InterfaceVersion whenever an entry point is added, removed or changes its type or meaning: a program
// refuses a module of another version, which happens when the two come from different builds or installs.

#include <core/OwnFiles.h>
#include <core/Services.h>
#include <core/SoundService.h>

extern "C" {

// The console window's job, as vantrel-console hands it over: the module takes the encoder run over
// (platform/EncoderRun.h), with the duty to stop and reap the encoder.
struct VantrelConsoleJob {
    int pid;                 // the encoder, a child of the calling process
    int terminal;            // the near end of the encoder's pseudo-terminal; the module reads it and closes it
    const char* encoderName; // "L3ENC" or "TOMPG"
    const char* outputPath;  // the file the encoder writes
    int outputExisted;       // whether that file was there before the encoder started: stopping keeps it then
    int stopRequests;        // readable when the console is asked to end (see platform/StopRequests.h); not closed
};

// Every module's interface version; see InterfaceVersion.
using VantrelModuleVersion = int (*)();
// vantrel-gui.so: the main window, until the program ends; gives the exit status.
using VantrelRunWindow = int (*)(int argc, char** argv);
// vantrel-gui.so: the locate dialog of command-line mode. The caller owns the chooser.
using VantrelNewFileChooser = vantrel::FileChooser* (*)(int* argc, char** argv);
// vantrel-gui.so: a refusal of command-line mode in a warning box titled "Vantrel"; returns when the box is closed.
using VantrelShowWarning = void (*)(int* argc, char** argv, const char* message);
// vantrel-console-window.so: shows the console window until the encoder has ended and the window has closed; gives
// the encoder's wait status.
using VantrelRunConsole = int (*)(int* argc, char** argv, const VantrelConsoleJob* job);
// vantrel-sound.so: a new sound service, which touches no audio device before its first request. The caller owns
// it; the module is never unloaded (module/ModuleLoader.h), so the service may live as long as the process.
using VantrelNewSoundService = vantrel::SoundService* (*)();
}

namespace vantrel::module {

inline constexpr int InterfaceVersion = 3;

// A module's file, and what the loader's messages call it.
struct File {
    const char* name;
    const char* kind;
};

inline constexpr File Window{own::WindowModule, "window module"};
inline constexpr File ConsoleWindow{own::ConsoleWindowModule, "console window module"};
inline constexpr File Sound{own::SoundModule, "sound module"};

inline constexpr const char* VersionEntry = "vantrel_module_version";
inline constexpr const char* RunWindowEntry = "vantrel_run_window";
inline constexpr const char* NewFileChooserEntry = "vantrel_new_file_chooser";
inline constexpr const char* ShowWarningEntry = "vantrel_show_warning";
inline constexpr const char* RunConsoleEntry = "vantrel_run_console";
inline constexpr const char* NewSoundServiceEntry = "vantrel_new_sound_service";

} // namespace vantrel::module

// What a module marks its entry points with: they alone leave it (module/ModuleEntries.map keeps everything else in).
#define VANTREL_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
