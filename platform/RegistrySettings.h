#pragma once

#include <core/Services.h>
#include <settings/Registry.h>

namespace vantrel {

class RegistryStore;

// A value as the store gives it back, turned into the text start-up reads: a text without the NUL it is stored
// with, an integer in decimal; in either case the last character is dropped, as the program has always read its
// values. None when nothing is stored.
std::optional<std::string> StoredText(const RegValue& value);

// The program's three values under the settings key, read and written as start-up and the runners use them.
class RegistrySettings : public SettingsReader, public SettingsWriter {
public:
    explicit RegistrySettings(RegistryStore& store)
        : store_(store) {}

    std::optional<std::string> read(const std::string& name) override;
    std::string lockedStore() const override;
    std::string unusableStore() const override;
    bool writeText(const std::string& name, const std::string& text) override;

private:
    RegistryStore& store_;
};

} // namespace vantrel
