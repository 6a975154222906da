/*
 * Wires up the services; settings is built from store, so store must stay declared before it.
 */
#include "PlatformServices.h"

#include "ProgramFolder.h"

namespace vantrel {

PlatformServices::PlatformServices(ChildOptions::Parent encoderParent)
    : store(DefaultStorePath())
    , settings(store)
    , direct({}, encoderParent)
    , withConsole(ProgramFolder() + "/vantrel-console", encoderParent) {}

} // namespace vantrel
