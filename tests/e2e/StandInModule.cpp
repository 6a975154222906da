// A stand-in for vantrel-gui.so, for the loader's checks: its window ends at once with status 42, so that a run shows
// whether the loader went as far as calling it. Built a second time with its version entry as data, as a module of
// the wrong kind or a hostile one may export it.

#include <module/Modules.h>

#ifdef VANTREL_VERSION_AS_DATA
VANTREL_MODULE_ENTRY const int vantrel_module_version = vantrel::module::InterfaceVersion;
#else
VANTREL_MODULE_ENTRY int vantrel_module_version() {
    return vantrel::module::InterfaceVersion;
}
#endif

VANTREL_MODULE_ENTRY int vantrel_run_window(int, char**) {
    return 42;
}
