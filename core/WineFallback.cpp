/*
 * Starts a program as it is and, when that is refused, uses the file's headers to decide between a
 * second start through Wine and a message that explains the refusal. PeHeaderOffset and
 * ClassifyWindowsProgram work only on the bytes they are given; start() branches on the resulting
 * kind. What it learns about the system comes through WineTools, and both attempts go through the
 * same direct starter. File names are rewritten only for the second attempt, so the first sees the
 * launch untouched.
 */
#include "WineFallback.h"

#include <algorithm>
#include <iterator>

namespace vantrel {

namespace {

constexpr std::size_t PeOffsetField = 0x3C;
constexpr std::uint16_t MachineI386 = 0x014C;
constexpr std::uint16_t MachineAmd64 = 0x8664;

// Works from the last byte to the first, so each earlier byte lands below those already taken: 64
// 86 gives 0x86, then 0x8664. Nothing is checked against the view's length, so callers must make
// sure that at + count fits; a count above 4 would shift bytes out of the result.
std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed,
        // setting all the bits above it.
        value = value << 8U | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// The path from the root: a relative one is taken from the folder this process runs in, and kept as it is when
// that folder is unknown.
std::string FromRoot(const std::string& path, const WineTools& tools) {
    if (path.starts_with('/')) {
        return path;
    }
    const std::string folder = tools.currentFolder();
    if (folder.empty()) {
        return path;
    }
    return folder.ends_with('/') ? folder + path : folder + '/' + path;
}

} // namespace

std::optional<std::uint32_t> PeHeaderOffset(std::string_view dosHeader) {
    // The size check also covers the read below: the field's four bytes end at 0x3C + 4 = 64,
    // which is DosHeaderSize.
    if (dosHeader.size() < DosHeaderSize || !dosHeader.starts_with("MZ")) {
        return std::nullopt;
    }
    return LittleEndian(dosHeader, PeOffsetField, 4);
}

WindowsProgram ClassifyWindowsProgram(std::string_view dosHeader, std::string_view peHeader) {
    if (!dosHeader.starts_with("MZ")) {
        return WindowsProgram::None;
    }
    // A DOS program, a 16-bit Windows one ("NE") and a file cut short all lack the PE signature.
    if (!PeHeaderOffset(dosHeader) || peHeader.size() < 6 || !peHeader.starts_with(std::string_view("PE\0\0", 4))) {
        return WindowsProgram::DosOr16Bit;
    }
    switch (LittleEndian(peHeader, 4, 2)) {
    case MachineI386:
        return WindowsProgram::X86;
    case MachineAmd64:
        return WindowsProgram::X86_64;
    default:
        return WindowsProgram::OtherMachine;
    }
}

LaunchResult WineFallbackStarter::start(const Launch& launch) {
    LaunchResult direct = direct_.start(launch);
    const std::vector<std::string>& argv = launch.argv;
    // An empty argv has no program to inspect, and the code below reads argv[0] and steps past it.
    if (direct.started || argv.empty()) {
        return direct;
    }
    const WindowsProgram program = tools_.inspect(argv[0]);
    switch (program) {
    case WindowsProgram::None:
        return direct;
    case WindowsProgram::DosOr16Bit:
        return {false, "it is a DOS or 16-bit Windows program (or a damaged one), which Wine cannot run here"};
    case WindowsProgram::OtherMachine:
        return {false, "it is a Windows program for another kind of processor, which Wine cannot run here"};
    case WindowsProgram::X86:
    case WindowsProgram::X86_64:
        break;
    }
    const std::string wine = tools_.findOnPath("wine");
    if (wine.empty()) {
        return {false, "it is a Windows program, and Wine is needed to run it (install the wine package)"};
    }
    if (program == WindowsProgram::X86 && !tools_.runs32Bit(wine)) {
        return {false, "it is a 32-bit Windows program, and this Wine runs only 64-bit ones (install wine32: as root, "
                       "dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386)"};
    }
    Launch throughWine = launch;
    throughWine.argv = {wine, argv[0]};
    // The input and output file names; the options after them mean the same on either system.
    const auto files = std::min<std::ptrdiff_t>(2, std::ssize(argv) - 1);
    // With {enc, in, out, -b, 192}, files is 2 and Wine gets {wine, enc, IN, OUT, -b, 192}. With
    // the program alone it is 0, and both ranges are empty.
    for (std::string& path : windowsPaths({argv.begin() + 1, argv.begin() + 1 + files})) {
        throughWine.argv.push_back(std::move(path));
    }
    throughWine.argv.insert(throughWine.argv.end(), argv.begin() + 1 + files, argv.end());
    LaunchResult started = direct_.start(throughWine);
    if (!started.started) {
        started.error = "it is a Windows program, and Wine (" + wine + ") could not be started: " + started.error;
    }
    return started;
}

// Gives one result for each path, in the same order. Empty paths are left out of the translation
// but keep their place, so `next` moves on only for named ones: for {"", "/a.wav"}, the second
// path takes translated entry 0.
std::vector<std::string> WineFallbackStarter::windowsPaths(const std::vector<std::string>& paths) const {
    std::vector<std::string> named;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(named),
                 [](const std::string& path) { return !path.empty(); });
    const std::optional<std::vector<std::string>> translated =
        named.empty() ? std::nullopt : tools_.windowsPaths(named);
    std::vector<std::string> result;
    std::size_t next = 0;
    for (const std::string& path : paths) {
        if (path.empty()) {
            result.push_back(path);
        } else if (translated) {
            result.push_back((*translated)[next++]);
        } else {
            // Wine maps drive Z: to the root of the Unix file system unless the user has taken that mapping away.
            std::string mapped = "Z:" + FromRoot(path, tools_);
            // Turns Z:/home/a.wav into Z:\home\a.wav.
            std::replace(mapped.begin(), mapped.end(), '/', '\\');
            result.push_back(std::move(mapped));
        }
    }
    return result;
}

} // namespace vantrel
