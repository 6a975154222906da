#pragma once

#include "TempDir.h"

namespace vantrel::test {

// Gives this process, and every process it starts, a home folder and XDG folders of its own for as long as it lives,
// so that no test reads or writes the real ones: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
// XDG_STATE_HOME and XDG_RUNTIME_DIR (0700). Made first thing in main (GTestMain.cpp, QtTestMain.h); the folders
// go with everything in them when it ends.
class PrivateHome {
public:
    PrivateHome();

private:
    TempDir root_;
};

} // namespace vantrel::test
