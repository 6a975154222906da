#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::console {

// The last percent figure in a piece of an encoder's output: a number from 0 to 100 written right before "%", after
// a space, a bracket or the start, taken as its whole part ("42%", "99.9%" is 99; "Encoding: 42 %", "-5%", "1e3%"
// and "12,5%" do not count); none when the text holds none.
std::optional<int> LastPercent(std::string_view text);

// The file name of a path, without its folders.
std::string FileNameOf(std::string_view path);

enum class RunState { Running, Failed };

// What the console window and its task-bar entry say: "42% SONG.mp3 - L3ENC" while the encoder runs and has told
// how far it is, "SONG.mp3 - L3ENC" before, "Failed: SONG.mp3 - L3ENC" once it has failed.
std::string ConsoleTitle(RunState state, std::optional<int> percent, std::string_view outputPath,
                         std::string_view encoderName);

} // namespace vantrel::console
