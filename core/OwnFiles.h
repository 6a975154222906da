#pragma once

#include <array>
#include <string_view>

// Vantrel's own files, which keep these names wherever they are installed: the programs find their modules by them,
// and a file by one of them is never taken for an encoder.
namespace vantrel::own {

inline constexpr const char* Program = "vantrel";
inline constexpr const char* ConsoleProgram = "vantrel-console";
inline constexpr const char* WindowModule = "vantrel-gui.so";
inline constexpr const char* ConsoleWindowModule = "vantrel-console-window.so";
inline constexpr const char* SoundModule = "vantrel-sound.so";

inline constexpr std::array<std::string_view, 5> Files{Program, ConsoleProgram, WindowModule, ConsoleWindowModule,
                                                       SoundModule};

} // namespace vantrel::own
