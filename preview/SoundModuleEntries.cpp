// The entry points of vantrel-sound.so, as module/Modules.h declares them. They are the only symbols the module
// exports.

#include "SdlSoundService.h"

#include <module/Modules.h>

#include <type_traits>

VANTREL_MODULE_ENTRY vantrel::SoundService* vantrel_new_sound_service() {
    return new vantrel::SdlSoundService;
}

// The definition must keep the type the loaders cast its symbol to.
static_assert(std::is_same_v<decltype(&vantrel_new_sound_service), VantrelNewSoundService>);
