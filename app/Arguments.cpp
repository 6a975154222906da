/*
 * Turns the program's arguments into one request and builds the help text. The two option words
 * are tried first; whatever else was given is joined into a single input path, and an empty path
 * means the window. The help text ends in the list of exit statuses, so that heading has to stay
 * last in the literal.
 */
#include "Arguments.h"

#include <core/ExitStatus.h>
#include <core/Startup.h>

#include <string_view>

namespace vantrel {

Request ReadArguments(int argc, const char* const* argv) {
    // The count matters too: "vantrel --help me" has an argc of 3, falls through and is taken as a
    // file name.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        return {Request::Kind::Help, {}};
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        return {Request::Kind::Version, {}};
    }
    // ArgumentText skips its first entry as the program name: from "--" on, "--" stands in that place.
    const bool dashes = argc > 1 && std::string_view(argv[1]) == "--";
    // For "vantrel -- --help" argc is 3, so ArgumentText gets two entries, "--" and "--help", and
    // the path becomes "--help".
    std::string text = dashes ? ArgumentText(argc - 1, argv + 1) : ArgumentText(argc, argv);
    if (text.empty()) {
        return {Request::Kind::Window, {}};
    }
    return {Request::Kind::Encode, std::move(text)};
}

std::string UsageText() {
    // Kept within 80 columns, the width of a terminal that nobody has resized.
    static constexpr std::string_view Usage = R"(Usage: vantrel                  open the window
       vantrel WAVFILE         encode WAVFILE with the default encoder, then end
       vantrel -- WAVFILE      the same, for a name that starts with "--"
       vantrel --help | --version

Command-line mode: the arguments, joined by single spaces, name one input
file. The default encoder (the one used last, L3ENC at first) is started on
it at 128 kbit/s and 44100 Hz, writing the same name with "mp3" in place of
its last three characters, and keeps running after vantrel has ended. When
the encoder's program is not known yet, a dialog asks for it; with no display
to ask on, the bundled encoder beside vantrel is used. Started from a file
manager, vantrel shows each refusal in a message box as well as on stderr.

Settings: ${XDG_CONFIG_HOME:-~/.config}/vantrel/registry.sqlite3

Exit status:
)";
    std::string usage(Usage);
    // The lines are built from the table, so a status added there appears here without an edit to
    // the text above.
    for (const ExitStatusMeaning& meaning : ExitStatusMeanings) {
        usage += "  " + std::to_string(Code(meaning.status)) + "  ";
        usage += meaning.meaning;
        usage += '\n';
    }
    return usage;
}

} // namespace vantrel
