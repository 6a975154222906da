#pragma once

#include "PosixFileSystem.h"
#include "PosixProcessStarter.h"
#include "PosixWineTools.h"
#include "RegistrySettings.h"
#include "StderrReporter.h"

#include <settings/RegistryStore.h>

namespace vantrel {

// The real services of one run, made alike for the window, command-line mode and the benchmarks. Making them
// touches nothing: the store opens its file on the first read or write.
class PlatformServices {
public:
    // A program that ends as soon as it has started its encoder (command-line mode) starts it as a child of its own,
    // which init adopts then, and spares the middle process a detached start needs.
    explicit PlatformServices(ChildOptions::Parent encoderParent = ChildOptions::Parent::Detached);

    // An encoder start through `starter` that falls back to Wine for a Windows encoder the system cannot run.
    WineFallbackStarter encoderStarter(ProcessStarter& starter) const { return {starter, wineTools}; }

    PosixFileSystem files;
    RegistryStore store;
    RegistrySettings settings;
    StderrReporter lines;
    PosixProcessStarter direct;      // the encoder writes where our own output goes
    PosixProcessStarter withConsole; // the encoder in a window of its own, from vantrel-console beside the program
    PosixWineTools wineTools;
};

} // namespace vantrel
