/*
 * Words the summary and body of the notice that ends an encoding, from plain values and without
 * any state. Both outcomes share the pattern of optional detail lines first and a fixed closing
 * line last: the folder and duration on success, the decoded wait status on failure.
 */
#include "EndNotices.h"

#include <cstdio>
#include <cstring>
#include <ratio>
#include <sys/wait.h>

namespace vantrel::console {

std::string TookText(std::chrono::milliseconds took) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(took).count();
    char text[48];
    if (took < std::chrono::seconds(1)) {
        return "in under a second";
    }
    // Tenths as far as they have passed: 59.99 s is "59.9 s", not the "60.0 s" that rounding would make of it.
    if (seconds < 60) {
        // The cast truncates: 12345 ms gives 123 tenths, printed as "after 12.3 s".
        const auto tenths = std::chrono::duration_cast<std::chrono::duration<long long, std::deci>>(took).count();
        std::snprintf(text, sizeof text, "after %lld.%lld s", tenths / 10, tenths % 10);
    } else {
        // Minutes are never carried into hours: 3725 s reads "after 62 min 5 s".
        std::snprintf(text, sizeof text, "after %lld min %lld s", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return text;
}

NoticeText ReadyText(const std::string& name, const std::string& folder, std::chrono::milliseconds took,
                     const std::vector<std::string>& notes) {
    std::string body;
    for (const std::string& note : notes) {
        // Each note brings its own line break, so without notes the body starts directly with the
        // folder.
        body += note + "\n";
    }
    return {name + " is ready", body + "In " + folder + ", " + TookText(took)};
}

NoticeText FailedText(const std::string& name, const std::string& lastLine, int waitStatus) {
    // Start with both fields empty names no output at all.
    return {name.empty() ? "Encoding failed" : "Encoding " + name + " failed",
            (lastLine.empty() ? std::string() : lastLine + "\n") + EndLine(waitStatus)};
}

std::string EndLine(int waitStatus) {
    // Tested first because an exit status has meaning only for a process that exited by itself.
    if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        return "The encoder was ended by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ").";
    }
    return "The encoder ended with status " + std::to_string(WEXITSTATUS(waitStatus)) + ".";
}

} // namespace vantrel::console
