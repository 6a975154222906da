#pragma once

#include "Services.h"

#include <optional>
#include <string>

namespace vantrel {

// What starting a Windows encoder through Wine needs to know about this system.
class WineTools {
public:
    virtual ~WineTools() = default;
    // The program's path in the first folder of PATH that holds it as an executable file; empty when none does.
    virtual std::string findOnPath(const std::string& name) const = 0;
    // The path as Wine's programs name it (winepath -w); nothing when winepath is missing or fails.
    virtual std::optional<std::string> windowsPath(const std::string& path) const = 0;
    // The file can be read and begins with "MZ", as every Windows program does.
    virtual bool isWindowsProgram(const std::string& path) const = 0;
};

// The real tools. PATH is searched here rather than by exec, so that no shell and no PATH lookup ever applies to
// the encoder itself; winepath runs to its end with no input and its errors discarded.
class PosixWineTools : public WineTools {
public:
    std::string findOnPath(const std::string& name) const override;
    std::optional<std::string> windowsPath(const std::string& path) const override;
    bool isWindowsProgram(const std::string& path) const override;
};

// Tries the encoder as it stands first, so a system that runs Windows programs by itself (binfmt_misc) keeps doing
// so. When that is refused and the encoder is a Windows program, it starts `wine ENCODER IN OUT OPTIONS...` with the
// two file names in Wine's form instead; the refusal then says why the program could not run.
class WineFallbackStarter : public ProcessStarter {
public:
    WineFallbackStarter(ProcessStarter& direct, const WineTools& tools)
        : direct_(direct)
        , tools_(tools) {}
    LaunchResult start(const std::vector<std::string>& argv) override;

private:
    std::string windowsPath(const std::string& path) const;

    ProcessStarter& direct_;
    const WineTools& tools_;
};

} // namespace vantrel
