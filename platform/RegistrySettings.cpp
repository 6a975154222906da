/*
 * Answers setting reads and writes from one registry key in a store owned elsewhere. A read passes
 * the stored value through StoredText, which turns the variant into optional text.
 */
#include "RegistrySettings.h"

#include <settings/RegistryStore.h>

namespace vantrel {

namespace {

struct TextOf {
    std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
    std::optional<std::string> operator()(const std::string& text) const { return text; }
    std::optional<std::string> operator()(std::int32_t number) const { return std::to_string(number); }
};

} // namespace

std::optional<std::string> StoredText(const RegValue& value) {
    std::optional<std::string> text = std::visit(TextOf{}, value);
    // The check keeps pop_back off an empty string, where it is undefined. A stored "abc" with its
    // NUL gives "abc"; the integer 128 gives "12".
    if (text && !text->empty()) {
        text->pop_back();
    }
    return text;
}

std::optional<std::string> RegistrySettings::read(const std::string& name) {
    // Once the wait for a lock has run out, start-up's other reads would each wait as long again.
    if (store_.lockedOut()) {
        // This looks like a value that was never stored; lockedStore() tells the two cases apart.
        return std::nullopt;
    }
    return StoredText(ReadRegValue(store_, HKeyLocalMachine, SettingsKey, name));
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
