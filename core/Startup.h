#pragma once

#include "EncodingState.h"
#include "Runner.h"

#include <settings/Registry.h>

#include <string>

namespace vantrel {

// A read result as start-up uses it: as text (an integer in decimal), its last character dropped when not empty.
std::string StartupText(const RegValue& value);

// Start-up steps: the two paths and the default encoder from the settings, then the two tables with their defaults.
void LoadSettings(EncodingState& state, SettingsReader& settings);
void FillTables(EncodingState& state);

// After LoadSettings: the sentence that tells the user the settings could not be read, because another copy holds
// them locked or because the store is not one the program can use, or the empty text. On a lock command-line mode
// then starts nothing, writes nothing and ends with SettingsLockedStatus; otherwise, and in the window, the program
// goes on with its defaults.
std::string UnreadableSettings(const SettingsReader& settings);
inline constexpr int SettingsLockedStatus = 5;

// The program's arguments joined by single spaces.
std::string ArgumentText(int argc, const char* const* argv);

// Saves the encoder choice as "DefaultEncoder"; the caller then ends the program at once.
void TerminateApp(const EncodingState& state, SettingsWriter& settings);

// Command-line mode: encodes argumentText with the default encoder, saves the choice and gives the exit status
// (0 when an encoder was started; otherwise non-zero, with one line to the reporter saying why: 1 the locate
// dialog was cancelled, 2 the launch was refused, 3 the output names the input file, 4 the input is not a readable
// file, which is checked before anything else).
int DoCommandExec(EncodingState& state, const std::string& argumentText, EncoderServices& services);

} // namespace vantrel
