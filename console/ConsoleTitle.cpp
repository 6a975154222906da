#include "ConsoleTitle.h"

namespace vantrel::console {

namespace {

constexpr int MaxDigits = 3;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<int> LastPercent(std::string_view text) {
    for (std::size_t sign = text.rfind('%'); sign != std::string_view::npos && sign > 0;
         sign = text.rfind('%', sign - 1)) {
        std::size_t first = sign;
        while (first > 0 && IsDigit(text[first - 1]) && sign - first < MaxDigits + 1) {
            --first;
        }
        const std::size_t digits = sign - first;
        // "1234%" is no percentage, and neither is the tail of a longer number.
        if (digits == 0 || digits > MaxDigits || (first > 0 && IsDigit(text[first - 1]))) {
            continue;
        }
        const int value = std::stoi(std::string(text.substr(first, digits)));
        if (value <= 100) {
            return value;
        }
    }
    return std::nullopt;
}

std::string FileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ConsoleTitle(RunState state, std::optional<int> percent, std::string_view outputPath,
                         std::string_view encoderName) {
    const std::string name = FileNameOf(outputPath);
    std::string title = name.empty() ? std::string(encoderName) : name + " - " + std::string(encoderName);
    if (state == RunState::Failed) {
        return "Failed: " + title;
    }
    return percent ? std::to_string(*percent) + "% " + title : title;
}

} // namespace vantrel::console
