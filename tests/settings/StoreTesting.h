#pragma once

#include <settings/RegistryStore.h>

#include <RowName.h>
#include <TempDir.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::storetest {

// A fresh folder for one test's store.
class TempFolder : public test::TempDir {
public:
    // Where a store goes: two folder levels below, neither of which exists yet.
    std::string storePath() const { return path() + "/config/vantrel/registry.sqlite3"; }
};

using test::RowName;

using Bytes = std::vector<std::uint8_t>;
// A value as the registry operations report it: its type and every stored byte.
using Stored = std::pair<std::uint32_t, Bytes>;

// The value under the settings key, straight from the store; nothing when the value or the key is missing.
std::optional<Stored> storedValue(RegistryStore& store, const std::string& name);
// Sets a value through the store's own operations, as another program with registry access would.
void setRaw(RegistryStore& store, const std::string& subkey, const std::string& name, std::uint32_t type,
            const Bytes& bytes);

Bytes bytesOf(const std::string& text);
std::optional<Bytes> fileBytes(const std::string& path);
// Every name in the folder, sorted; empty when the folder does not exist.
std::vector<std::string> folderEntries(const std::string& folder);
// SQLite's own verdict on the database: "ok" when it is intact.
std::string integrityCheck(const std::string& databasePath);

} // namespace vantrel::storetest
