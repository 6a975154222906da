#pragma once

#include "Services.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// What the first bytes of a file say it is, as far as Wine is concerned.
enum class WindowsProgram {
    None,         // not a Windows program at all (no "MZ" at the start, or no file)
    DosOr16Bit,   // "MZ" without a PE header: a DOS or 16-bit Windows program, or a damaged one
    X86,          // PE32 for i386: a 32-bit Windows program
    X86_64,       // PE32+ for x86-64
    OtherMachine, // a PE program for another processor (ARM, Itanium, ...)
};

inline constexpr std::size_t DosHeaderSize = 64;

// Reads the DOS header (the first DosHeaderSize bytes) and the PE header it points to; `peHeader` holds the bytes at
// the offset the DOS header gives (at least the 4-byte signature and the 2-byte machine), or fewer when the file ends.
WindowsProgram ClassifyWindowsProgram(std::string_view dosHeader, std::string_view peHeader);
// The offset of the PE header that a DOS header names; none when the header is too short or not "MZ".
std::optional<std::uint32_t> PeHeaderOffset(std::string_view dosHeader);

// What starting a Windows encoder through Wine needs to know about this system.
class WineTools {
public:
    virtual ~WineTools() = default;
    // The program's path in the first folder of PATH that holds it as an executable file; empty when none does.
    virtual std::string findOnPath(const std::string& name) const = 0;
    // The paths as Wine's programs name them, in one run of `winepath -w`; nothing when winepath is missing, fails or
    // gives fewer lines than paths.
    virtual std::optional<std::vector<std::string>> windowsPaths(const std::vector<std::string>& paths) const = 0;
    virtual WindowsProgram inspect(const std::string& path) const = 0;
    // Whether this Wine runs 32-bit programs. Debian's launcher says "wine32 is missing" when only the 64-bit half
    // is installed; a Wine that does not say so is taken to run them.
    virtual bool runs32Bit(const std::string& wine) const = 0;
    // The folder this process runs in, which a relative path names a file in; empty when it cannot be had (it has
    // been removed since).
    virtual std::string currentFolder() const = 0;
};

// Tries the encoder as it stands first, so a system that runs Windows programs by itself (binfmt_misc) keeps doing
// so. When that is refused and the encoder is a Windows program that this Wine can run, it starts `wine ENCODER IN
// OUT OPTIONS...` with the two file names in Wine's form instead; otherwise the refusal says why it cannot run and
// what would help. May take seconds (winepath creates a missing Wine prefix): the window calls it off its thread.
class WineFallbackStarter : public ProcessStarter {
public:
    WineFallbackStarter(ProcessStarter& direct, const WineTools& tools)
        : direct_(direct)
        , tools_(tools) {}
    LaunchResult start(const Launch& launch) override;

private:
    std::vector<std::string> windowsPaths(const std::vector<std::string>& paths) const;

    ProcessStarter& direct_;
    const WineTools& tools_;
};

} // namespace vantrel
