// The version entry of every module (module/Modules.h); vantrel_module() builds it into each.

#include "Modules.h"

#include <type_traits>

VANTREL_MODULE_ENTRY int vantrel_module_version() {
    return vantrel::module::InterfaceVersion;
}

// The definition must keep the type the loaders cast its symbol to.
static_assert(std::is_same_v<decltype(&vantrel_module_version), VantrelModuleVersion>);
