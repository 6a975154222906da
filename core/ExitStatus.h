#pragma once

#include <string_view>

namespace vantrel {

// What `vantrel` tells a script when it ends.
enum class ExitStatus : int {
    Started = 0,          // the encoder was started (and for --help, --version)
    NotLocated = 1,       // no encoder located
    NoWindow = 1,         // without arguments: the window cannot be opened
    LaunchRefused = 2,    // the encoder could not be started
    OutputIsInput = 3,    // the output would overwrite the input
    InputNotReadable = 4, // checked before anything is asked or started
    SettingsLocked = 5,   // another running Vantrel holds the settings
};

constexpr int Code(ExitStatus status) {
    return static_cast<int>(status);
}

// Each status as the usage words it, wrapped to fit a terminal's 80 columns under its number.
struct ExitStatusMeaning {
    ExitStatus status;
    std::string_view meaning;
};
inline constexpr ExitStatusMeaning ExitStatusMeanings[] = {
    {ExitStatus::Started, "the encoder was started (and for --help, --version)"},
    {ExitStatus::NotLocated, "no encoder was located: the dialog was cancelled, or there was no\n"
                             "     display to ask on and no bundled encoder; without arguments: the window\n"
                             "     cannot be opened"},
    {ExitStatus::LaunchRefused, "the encoder could not be started"},
    {ExitStatus::OutputIsInput, "the output would overwrite the input"},
    {ExitStatus::InputNotReadable, "the input is not a readable file"},
    {ExitStatus::SettingsLocked, "the settings are locked by another running Vantrel"},
};

} // namespace vantrel
