#pragma once

#include "WithoutWindow.h"

#include <chrono>
#include <string>

namespace vantrel::console {

// What a console tells a desktop user when a display answers and the console window module is missing or refused:
// the window would have shown the encoding and given its notice, and without these the user would learn nothing.
// `subject` names the encoding: the output's file name ("SONG.mp3").

// One line on stderr and a notice, both naming the refusal (the module loader's error).
void SayNoWindow(const std::string& subject, const std::string& refusal);

// A notice of the end, as the window gives it: "SONG.mp3 is ready", in which folder and after how long; or the
// failure, with the encoder's last line and how it ended.
void SayEnd(const std::string& subject, const std::string& outputPath, const WindowlessEnd& end,
            std::chrono::milliseconds took);

// The output's file name, or the encoder's when no output is named.
std::string SubjectOf(const std::string& outputPath, const std::string& encoder);

} // namespace vantrel::console
