/*
 * Lets tests look at a settings store from two sides: through its own key and value operations,
 * and as a file on disk. storedValue and setRaw work under HKeyLocalMachine and keep no state
 * between calls. A missing value or unreadable file comes back as nullopt, while a refused write
 * in setRaw throws, so a test cannot go on without its value.
 */
#include "StoreTesting.h"

#include <settings/Registry.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace vantrel::storetest {

std::optional<Stored> storedValue(RegistryStore& store, const std::string& name) {
    HKey key = 0;
    if (store.openKey(HKeyLocalMachine, SettingsKey, KeyAccess, key) != ErrorSuccess) {
        return std::nullopt;
    }
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::optional<Stored> result;
    // Asked twice: without a buffer the call gives the size, then the second call fills a buffer
    // of that size.
    if (store.queryValue(key, name, type, nullptr, size) == ErrorSuccess) {
        Bytes bytes(size);
        if (store.queryValue(key, name, type, bytes.data(), size) == ErrorSuccess) {
            result = Stored{type, bytes};
        }
    }
    store.closeKey(key);
    return result;
}

void setRaw(RegistryStore& store, const std::string& subkey, const std::string& name, std::uint32_t type,
            const Bytes& bytes) {
    HKey key = 0;
    if (store.createKey(HKeyLocalMachine, subkey, KeyAccess, key) != ErrorSuccess ||
        store.setValue(key, name, type, bytes.data(), static_cast<std::uint32_t>(bytes.size())) != ErrorSuccess) {
        throw std::runtime_error("the store refused a raw write");
    }
    store.closeKey(key);
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// An empty file gives an empty vector; nullopt means it could not be opened.
std::optional<Bytes> fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With an error_code a failure gives the end iterator instead of an exception, hence the empty
    // list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string integrityCheck(const std::string& databasePath) {
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(databasePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        verdict = "cannot check";
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW) {
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        }
        // Finalized first, since a connection with a live statement refuses to close. Null is
        // accepted here, as after a failed prepare.
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return verdict;
}

} // namespace vantrel::storetest
