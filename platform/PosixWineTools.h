#pragma once

#include <core/WineFallback.h>

namespace vantrel {

// The real tools. PATH is searched here rather than by exec, so that no shell and no PATH lookup ever applies to
// the encoder itself. Wine's tools run to their end with no input; what they print is kept from the user, since a
// refusal or a fallback below says what matters in one line.
class PosixWineTools : public WineTools {
public:
    std::string findOnPath(const std::string& name) const override;
    std::optional<std::vector<std::string>> windowsPaths(const std::vector<std::string>& paths) const override;
    WindowsProgram inspect(const std::string& path) const override;
    bool runs32Bit(const std::string& wine) const override;
    std::string currentFolder() const override;
};

} // namespace vantrel
