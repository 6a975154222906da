#pragma once

#include "RegistryStore.h"

#include <cstdint>
#include <string>
#include <variant>

namespace vantrel {

// The one key the program keeps its values under.
inline constexpr const char* SettingsKey = "Software\\Orlund\\Vantrel\\";

inline constexpr std::uint32_t RegSz = 1;    // text: the bytes plus one NUL, the size counting it
inline constexpr std::uint32_t RegDword = 4; // signed 32-bit integer, four bytes, little-endian

// What a read gives: nothing, a text (every stored byte, the NUL included) or an integer.
using RegValue = std::variant<std::monostate, std::string, std::int32_t>;
// What a caller hands to a write: taken as text for type 1 and as an integer for type 4.
using RegData = std::variant<std::string, std::int32_t>;

// Gives whether the value was stored; a failure is otherwise silent, and nothing is thrown.
bool WriteRegValue(RegistryStore& store, std::uint32_t root, const std::string& subkey, const std::string& name,
                   const RegData& value, std::uint32_t type);
RegValue ReadRegValue(RegistryStore& store, std::uint32_t root, const std::string& subkey, const std::string& name);

// $XDG_CONFIG_HOME/vantrel/registry.sqlite3, or ~/.config/vantrel/registry.sqlite3 when the variable is unset or empty.
std::string DefaultStorePath();

} // namespace vantrel
