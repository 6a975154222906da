/*
 * Drives and watches the console from outside, through helper programs, the list of running
 * processes and files. Property, ConsoleWindow and Title go through Run and so share its time
 * limit and trimming, and the window id that ConsoleWindow finds is what the other two take.
 * StartConsole changes this process's own environment for the length of the start.
 */
#include "ConsoleOnDesktop.h"

#include <platform/PosixProcessStarter.h>

#include <Processes.h>

#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vantrel::test {

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Past the limit, the text written so far is what gets returned, and the QProcess destructor
    // kills the program.
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString Property(const QString& window, const char* name) {
    return Run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QString::fromLatin1(name)});
}

QString Contents(const std::string& path) {
    std::ifstream in(path);
    return QString::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

bool RunsFor(Program program, const std::string& output) {
    const std::vector<std::string> lines = RunningCommandLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        const bool console = line.rfind(VANTREL_CONSOLE_PROGRAM, 0) == 0;
        // A console's command line can name the fake encoder as an argument too, so a line that
        // begins with the console's program never counts as the encoder.
        return line.find(output) != std::string::npos &&
               (program == Program::Console ? console
                                            : !console && line.find(VANTREL_CONSOLE_FAKE_ENCODER) != std::string::npos);
    });
}

LaunchResult StartConsole(const Variables& variables, const std::string& output, const std::string& encoder) {
    Variables old;
    for (const auto& [name, value] : variables) {
        const char* was = std::getenv(name);
        // Copied because setenv may invalidate the text getenv returned; no value records that the
        // variable was unset, so that it is unset again below.
        old.emplace_back(name, was == nullptr ? std::nullopt : std::optional<std::string>(was));
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    const LaunchResult result =
        PosixProcessStarter(VANTREL_CONSOLE_PROGRAM).start(Launch{{encoder, "in.wav", output}, "L3ENC", output});
    for (const auto& [name, value] : old) {
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    return result;
}

QString ConsoleWindow() {
    // A search that matches several windows prints an id a line; the first line is kept.
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("SONG\\.mp3 - L3ENC$")})
        .section(QLatin1Char('\n'), 0, 0);
}

QString Title(const QString& window) {
    return Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
}

} // namespace vantrel::test
