#include "WrittenFormat.h"

namespace vantrel::console {

namespace {

// Takes `literal` off the front of `text`; false, with `text` as it was, when it does not stand there.
bool Take(std::string_view& text, std::string_view literal) {
    if (text.substr(0, literal.size()) != literal) {
        return false;
    }
    text.remove_prefix(literal.size());
    return true;
}

// Takes a number ("144", "72.5") off the front of `text`; empty when none stands there.
std::string_view TakeNumber(std::string_view& text) {
    const std::size_t length = std::min(text.find_first_not_of("0123456789."), text.size());
    const std::string_view number = text.substr(0, length);
    text.remove_prefix(length);
    return number;
}

} // namespace

std::optional<std::string> WrittenFormatNote(std::string_view line) {
    // As vantrel-l3enc and vantrel-tompg word it, after their name: the notice must not make the user open the
    // encoder's window to learn that the file is not what the Options panel asked for.
    const std::size_t name = line.find(": ");
    if (name == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view text = line.substr(name + 2);
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    if (Take(text, "MPEG audio cannot carry ")) {
        const std::string_view asked = TakeNumber(text);
        if (!asked.empty() && Take(text, " Hz; encoding at ")) {
            const std::string_view used = TakeNumber(text);
            if (!used.empty() && text == " Hz") {
                return "Written at " + std::string(used) + " Hz: MPEG audio cannot store " + std::string(asked) + " Hz";
            }
        }
        return std::nullopt;
    }
    const std::string_view asked = TakeNumber(text);
    if (asked.empty() || !Take(text, " kbit/s cannot be written at ")) {
        return std::nullopt;
    }
    const std::string_view samplerate = TakeNumber(text);
    if (samplerate.empty() || !Take(text, " Hz; encoding at ")) {
        return std::nullopt;
    }
    const std::string_view used = TakeNumber(text);
    if (used.empty() || text != " kbit/s") {
        return std::nullopt;
    }
    return "Written at " + std::string(used) + " kbit/s: " + std::string(asked) + " kbit/s cannot be stored at " +
           std::string(samplerate) + " Hz";
}

} // namespace vantrel::console
