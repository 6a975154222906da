#pragma once

#include <core/Services.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::test {

// Runs a helper program to its end (at most ten seconds) and gives its stdout, trimmed.
QString Run(const QString& program, const QStringList& arguments);

// What xprop says of one property of a window.
QString Property(const QString& window, const char* name);

// The whole file, or the empty text.
QString Contents(const std::string& path);

// Whether the console still runs for this output (its command line names the output, and the console's program
// first), or the fake encoder it started.
enum class Program { Console, Encoder };
bool RunsFor(Program program, const std::string& output);
inline bool ConsoleRunsFor(const std::string& output) {
    return RunsFor(Program::Console, output);
}

// Variables to set for a start (FAKE_... for the fake encoder), or where a variable has no value, to unset.
using Variables = std::vector<std::pair<const char*, std::optional<std::string>>>;

// Starts the real console as Vantrel starts it, over the encoder (the fake one, by default) writing `output`.
LaunchResult StartConsole(const Variables& variables, const std::string& output,
                          const std::string& encoder = VANTREL_CONSOLE_FAKE_ENCODER);

// The console's top-level window for SONG.mp3, once the window manager manages it; empty when there is none.
QString ConsoleWindow();
QString Title(const QString& window);

} // namespace vantrel::test
