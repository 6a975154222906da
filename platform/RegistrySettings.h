#pragma once

#include <core/Services.h>
#include <core/Startup.h>

namespace vantrel {

// The program's three values under the settings key, read and written as start-up and the runners use them.
class RegistrySettings : public SettingsReader, public SettingsWriter {
public:
    explicit RegistrySettings(RegistryStore& store)
        : store_(store) {}

    RegValue read(const std::string& name) override;
    std::string lockedStore() const override;
    std::string unusableStore() const override;
    bool writeText(const std::string& name, const std::string& text) override;

private:
    RegistryStore& store_;
};

} // namespace vantrel
