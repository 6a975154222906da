#pragma once

#include "EncodingState.h"
#include "ExitStatus.h"
#include "Runner.h"

#include <string>

namespace vantrel {

// Start-up steps: the two paths and the default encoder from the settings, then the two tables with their defaults.
void LoadSettings(EncodingState& state, SettingsReader& settings);
void FillTables(EncodingState& state);

// After LoadSettings: the sentence that tells the user the settings could not be read, because another copy holds
// them locked or because the store is not one the program can use, or the empty text. On a lock command-line mode
// then starts nothing, writes nothing and ends with ExitStatus::SettingsLocked; otherwise, and in the window, the
// program goes on with its defaults.
std::string UnreadableSettings(const SettingsReader& settings);

// The program's arguments joined by single spaces.
std::string ArgumentText(int argc, const char* const* argv);

// Saves the encoder choice as "DefaultEncoder"; the caller then ends the program at once.
void TerminateApp(const EncodingState& state, SettingsWriter& settings);

// Command-line mode: encodes argumentText with the default encoder, saves the choice and gives the exit status
// (Started when an encoder was started; otherwise one line to the reporter says why: NotLocated, LaunchRefused,
// OutputIsInput, or InputNotReadable, which is checked before anything else).
ExitStatus DoCommandExec(EncodingState& state, const std::string& argumentText, EncoderServices& services);

} // namespace vantrel
