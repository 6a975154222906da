#pragma once

#include <string>

namespace vantrel {

// What the program was asked to do by its arguments.
struct Request {
    enum class Kind { Window, Encode, Help, Version };
    Kind kind = Kind::Window;
    std::string inputText; // Encode: the input path, the arguments joined by single spaces
};

// "--help" and "--version" count only as the one argument; any other text names the input, and a leading "--" is
// dropped so that "vantrel -- --help" names the file "--help". No text at all opens the window.
Request ReadArguments(int argc, const char* const* argv);

// What "vantrel --help" prints.
std::string UsageText();

} // namespace vantrel
