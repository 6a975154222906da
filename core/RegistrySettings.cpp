/*
 * Reads and writes settings as values under one registry key, in the store this object works on.
 */
#include "RegistrySettings.h"

namespace vantrel {

RegValue RegistrySettings::read(const std::string& name) {
    return ReadRegValue(store_, HKeyLocalMachine, SettingsKey, name);
}

void RegistrySettings::writeText(const std::string& name, const std::string& text) {
    WriteRegValue(store_, HKeyLocalMachine, SettingsKey, name, text, RegSz);
}

} // namespace vantrel
