#pragma once

#include <cstdint>
#include <string>

namespace vantrel::test {

inline constexpr std::uint16_t MachineI386 = 0x014C;
inline constexpr std::uint16_t MachineAmd64 = 0x8664;
inline constexpr std::uint16_t MachineArm64 = 0xAA64;

// The first bytes of a Windows program for this processor: a DOS header whose e_lfanew points to a PE signature and
// the COFF header's machine field; enough for anything that only reads what kind of program a file is.
inline std::string WindowsProgramBytes(std::uint16_t machine) {
    std::string bytes(0x98, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = '\x80';
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    bytes[0x84] = static_cast<char>(machine & 0xFFU);
    bytes[0x85] = static_cast<char>(machine >> 8U);
    return bytes;
}

// A DOS program: "MZ" and a DOS header, with no PE header where e_lfanew points.
inline std::string DosProgramBytes() {
    std::string bytes(0x80, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = '\x40';
    return bytes;
}

} // namespace vantrel::test
