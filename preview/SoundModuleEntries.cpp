// The entry points of vantrel-sound.so, as module/Modules.h declares them. They are the only symbols the module
// exports.

#include "SdlSoundService.h"

#include <module/Modules.h>

#include <type_traits>

#define VANTREL_EXPORT extern "C" __attribute__((visibility("default")))

VANTREL_EXPORT int vantrel_module_version() {
    return vantrel::module::InterfaceVersion;
}

VANTREL_EXPORT vantrel::SoundService* vantrel_new_sound_service() {
    return new vantrel::SdlSoundService;
}

// Each definition must keep the type the loaders cast its symbol to.
static_assert(std::is_same_v<decltype(&vantrel_module_version), VantrelModuleVersion>);
static_assert(std::is_same_v<decltype(&vantrel_new_sound_service), VantrelNewSoundService>);
