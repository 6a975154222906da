/*
 * Turns typed settings into the bytes the store keeps and back, and works out where the store's
 * file lies. A write makes sure the key exists, opens it again, converts the value to the layout
 * its type code asks for and sets it. A read first asks for the type and size, then fetches the
 * bytes as text or number. Exceptions end in both entry points as a plain failed or empty answer.
 */
#include "Registry.h"

#include "RegistryStore.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vantrel {

namespace {

// Joins the lambdas' call operators into one overload set, so std::visit picks the one for the
// alternative held.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

std::string AsText(const RegData& value) {
    return std::visit(Overloaded{[](const std::string& text) { return text; },
                                 [](std::int32_t number) { return std::to_string(number); }},
                      value);
}

std::optional<std::int32_t> AsNumber(const RegData& value) {
    return std::visit(Overloaded{[](const std::string& text) -> std::optional<std::int32_t> {
                                     std::int32_t number = 0;
                                     const auto [end, error] =
                                         std::from_chars(text.data(), text.data() + text.size(), number);
                                     // The whole text must be a number in range: "-5" passes,
                                     // while "", "12 " and "2147483648" give nothing.
                                     if (error != std::errc{} || end != text.data() + text.size()) {
                                         return std::nullopt;
                                     }
                                     return number;
                                 },
                                 [](std::int32_t number) -> std::optional<std::int32_t> { return number; }},
                      value);
}

// A text is stored as the caller's bytes (UTF-8 here), unconverted, so that a path comes back byte for byte.
std::vector<std::uint8_t> TextBytes(const RegData& value) {
    const std::string text = AsText(value);
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> NumberBytes(const RegData& value) {
    const auto number = AsNumber(value);
    if (!number) {
        return std::nullopt;
    }
    // Shifting the unsigned form writes the lowest byte first, negatives in two's complement: 258
    // becomes 02 01 00 00 and -2 becomes FE FF FF FF.
    const auto bits = static_cast<std::uint32_t>(*number);
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                     static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

std::optional<std::vector<std::uint8_t>> StoredBytes(const RegData& value, std::uint32_t type) {
    if (type == RegSz) {
        return TextBytes(value);
    }
    if (type == RegDword) {
        return NumberBytes(value);
    }
    return std::nullopt;
}

// The size comes from an earlier query. If the value has grown since, the store answers
// ErrorMoreData and the read gives nothing.
RegValue ReadText(RegistryStore& store, HKey key, const std::string& name, std::uint32_t size) {
    std::vector<std::uint8_t> buffer(size, 0);
    std::uint32_t type = 0;
    std::uint32_t copied = size;
    if (store.queryValue(key, name, type, buffer.data(), copied) != ErrorSuccess) {
        return {};
    }
    return std::string(buffer.begin(), buffer.begin() + copied);
}

RegValue ReadNumber(RegistryStore& store, HKey key, const std::string& name) {
    // Stored data longer than four bytes fails with ErrorMoreData; shorter data leaves the upper
    // bytes zero.
    std::array<std::uint8_t, 4> buffer{};
    std::uint32_t type = 0;
    std::uint32_t size = buffer.size();
    if (store.queryValue(key, name, type, buffer.data(), size) != ErrorSuccess) {
        return {};
    }
    // The top byte is widened to unsigned first, since shifting it as an int could run into the
    // sign bit.
    return static_cast<std::int32_t>(buffer[0] | buffer[1] << 8 | buffer[2] << 16 |
                                     static_cast<std::uint32_t>(buffer[3]) << 24);
}

} // namespace

bool WriteRegValue(RegistryStore& store, std::uint32_t root, const std::string& subkey, const std::string& name,
                   const RegData& value, std::uint32_t type) {
    try {
        HKey key = 0;
        // Its status is not needed: a failure leaves key at 0, which closeKey merely refuses, and
        // the open below decides whether to go on.
        store.createKey(root, subkey, KeyAccess, key);
        store.closeKey(key);
        if (store.openKey(root, subkey, KeyAccess, key) != ErrorSuccess) {
            return false;
        }
        // Empty for an unknown type or a text that is no number; nothing is set then, but the key
        // stays created.
        const auto bytes = StoredBytes(value, type);
        const bool stored = bytes && store.setValue(key, name, type, bytes->data(),
                                                    static_cast<std::uint32_t>(bytes->size())) == ErrorSuccess;
        store.closeKey(key);
        return stored;
    } catch (...) {
        // A value that cannot be written is lost; nothing may reach the caller but the answer.
        return false;
    }
}

RegValue ReadRegValue(RegistryStore& store, std::uint32_t root, const std::string& subkey, const std::string& name) {
    try {
        HKey key = 0;
        // A failed open leaves key at 0, which no handle uses, so the query below fails and the
        // result stays empty.
        store.openKey(root, subkey, KeyAccess, key);
        RegValue result;
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        // With no buffer, the query reports only type and size; a value of another type reads as
        // absent.
        if (store.queryValue(key, name, type, nullptr, size) == ErrorSuccess) {
            if (type == RegSz) {
                result = ReadText(store, key, name, size);
            } else if (type == RegDword) {
                result = ReadNumber(store, key, name);
            }
        }
        store.closeKey(key);
        return result;
    } catch (...) {
        // A value that cannot be read is absent.
        return {};
    }
}

std::string DefaultStorePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Relative values are invalid by the base directory rules and would tie the settings to the working folder.
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/vantrel/registry.sqlite3";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* entry = getpwuid(getuid());
        // Without a passwd entry the path starts at the root folder:
        // "/.config/vantrel/registry.sqlite3".
        home = entry != nullptr ? entry->pw_dir : "";
    }
    return std::string(home) + "/.config/vantrel/registry.sqlite3";
}

} // namespace vantrel
