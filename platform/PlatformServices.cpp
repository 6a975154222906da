#include "PlatformServices.h"

#include "ProgramFolder.h"

namespace vantrel {

PlatformServices::PlatformServices()
    : store(DefaultStorePath())
    , settings(store)
    , withConsole(ProgramFolder() + "/vantrel-console") {}

} // namespace vantrel
