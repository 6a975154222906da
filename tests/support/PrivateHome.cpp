#include "PrivateHome.h"

#include <filesystem>
#include <stdlib.h>

namespace vantrel::test {

PrivateHome::PrivateHome() {
    // The usual layout under the home folder, so that a program's own defaults land in the same places.
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"HOME", ""},
                   {"XDG_CONFIG_HOME", "/.config"},
                   {"XDG_DATA_HOME", "/.local/share"},
                   {"XDG_CACHE_HOME", "/.cache"},
                   {"XDG_STATE_HOME", "/.local/state"},
                   {"XDG_RUNTIME_DIR", "/.runtime"}};
    for (const auto& [variable, folder] : folders) {
        const std::string path = root_.path() + folder;
        std::filesystem::create_directories(path);
        ::setenv(variable, path.c_str(), 1);
    }
    std::filesystem::permissions(root_.path() + "/.runtime", std::filesystem::perms::owner_all);
}

} // namespace vantrel::test
