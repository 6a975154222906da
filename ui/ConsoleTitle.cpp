#include "ConsoleTitle.h"

namespace vantrel::console {

namespace {

constexpr std::size_t MaxDigits = 3;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// What may stand right before a figure: the start, a space or a bracket, not a letter (the tail of "1e3"), a sign
// ("-5") or another figure ("1,000").
bool StartsAFigure(std::string_view text, std::size_t first) {
    if (first == 0) {
        return true;
    }
    const char before = text[first - 1];
    return before == ' ' || before == '\t' || before == '(' || before == '[' || before == ':' || before == '=' ||
           before == '/' || before == '|';
}

// The whole part of the figure that ends right before `sign`: "42%", "99.9%" (99), "100.0%"; none for anything
// else, so that no figure is ever misread.
std::optional<int> FigureBefore(std::string_view text, std::size_t sign) {
    std::size_t end = sign;
    std::size_t first = end;
    while (first > 0 && IsDigit(text[first - 1])) {
        --first;
    }
    bool fraction = false;
    if (first > 1 && first < end && text[first - 1] == '.' && IsDigit(text[first - 2])) {
        fraction = text.find_first_not_of('0', first) < end;
        end = first - 1;
        first = end;
        while (first > 0 && IsDigit(text[first - 1])) {
            --first;
        }
    }
    const std::size_t digits = end - first;
    if (digits == 0 || digits > MaxDigits || !StartsAFigure(text, first)) {
        return std::nullopt;
    }
    const int value = std::stoi(std::string(text.substr(first, digits)));
    if (value > 100 || (value == 100 && fraction)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<int> LastPercent(std::string_view text) {
    for (std::size_t sign = text.rfind('%'); sign != std::string_view::npos && sign > 0;
         sign = text.rfind('%', sign - 1)) {
        if (const std::optional<int> value = FigureBefore(text, sign)) {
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
