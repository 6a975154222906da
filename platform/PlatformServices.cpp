/*
 * Wires the services together: settings works on store, and direct gets an empty console path,
 * withConsole a real one.
 */
#include "PlatformServices.h"

#include "ProgramFolder.h"

#include <core/OwnFiles.h>

namespace vantrel {

PlatformServices::PlatformServices(ChildOptions::Parent encoderParent)
    : store(DefaultStorePath())
    , settings(store)
    , direct({}, encoderParent)
    , withConsole(ProgramFolder() + "/" + own::ConsoleProgram, encoderParent) {}

} // namespace vantrel
