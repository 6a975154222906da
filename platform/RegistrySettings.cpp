#include "RegistrySettings.h"

#include <settings/RegistryStore.h>

namespace vantrel {

RegValue RegistrySettings::read(const std::string& name) {
    // Once the wait for a lock has run out, start-up's other reads would each wait as long again.
    if (store_.lockedOut()) {
        return {};
    }
    return ReadRegValue(store_, HKeyLocalMachine, SettingsKey, name);
}

std::string RegistrySettings::lockedStore() const {
    return store_.lockedOut() ? store_.path() : std::string();
}

std::string RegistrySettings::unusableStore() const {
    return store_.unusable() ? store_.path() : std::string();
}

bool RegistrySettings::writeText(const std::string& name, const std::string& text) {
    return WriteRegValue(store_, HKeyLocalMachine, SettingsKey, name, text, RegSz);
}

} // namespace vantrel
