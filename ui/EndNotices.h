#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vantrel::console {

// What a notice of an encoding's end says, alike from the encoder's window and from a console without one.
struct NoticeText {
    std::string summary;
    std::string body;
};

// How long the encoding took, as the ready notice says it: "after 12.3 s" (tenths as far as they have passed),
// "after 2 min 5 s", and "in under a second".
std::string TookText(std::chrono::milliseconds took);

// "SONG.mp3 is ready", its body the notes on what was written in place of what was asked, each on a line, and then
// "In FOLDER, after 12.3 s".
NoticeText ReadyText(const std::string& name, const std::string& folder, std::chrono::milliseconds took,
                     const std::vector<std::string>& notes = {});

// "Encoding SONG.mp3 failed" ("Encoding failed" when no output was named), its body the encoder's last line and how the
// encoder ended.
NoticeText FailedText(const std::string& name, const std::string& lastLine, int waitStatus);

// How the encoder ended: "The encoder ended with status 3.", "The encoder was ended by signal 9 (Killed).".
std::string EndLine(int waitStatus);

} // namespace vantrel::console
