#include "WindowlessNotices.h"

#include <platform/DesktopNotice.h>
#include <platform/OneLine.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>

namespace vantrel::console {

namespace {

std::string Sentence(std::string text) {
    if (!text.empty()) {
        text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    }
    return text + ".";
}

std::string Duration(std::chrono::milliseconds took) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(took).count();
    char text[32];
    if (seconds < 60) {
        std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(took.count()) / 1000.0);
    } else {
        std::snprintf(text, sizeof text, "%lld min %lld s", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return text;
}

std::string EndLine(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        return "The encoder was ended by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ").";
    }
    return "The encoder ended with status " + std::to_string(WEXITSTATUS(waitStatus)) + ".";
}

} // namespace

std::string SubjectOf(const std::string& outputPath, const std::string& encoder) {
    const std::string named = std::filesystem::path(outputPath.empty() ? encoder : outputPath).filename().string();
    return OneLine(named.empty() ? encoder : named);
}

void SayNoWindow(const std::string& subject, const std::string& refusal) {
    const std::string why = OneLine(refusal);
    std::fprintf(stderr, "vantrel-console: encoding %s without a window: %s\n", subject.c_str(), why.c_str());
    NotifyDesktop(subject + ": no encoder window",
                  "It is being encoded all the same; you will be told here when it is done.\n" + Sentence(why));
}

void SayEnd(const std::string& subject, const std::string& outputPath, const WindowlessEnd& end,
            std::chrono::milliseconds took) {
    if (WIFEXITED(end.waitStatus) && WEXITSTATUS(end.waitStatus) == 0) {
        std::error_code error;
        const std::filesystem::path output = std::filesystem::absolute(outputPath, error).lexically_normal();
        NotifyDesktop(subject + " is ready",
                      "In " + OneLine(output.parent_path().string()) + ", after " + Duration(took));
        return;
    }
    const std::string last = end.lastLine.empty() ? std::string() : OneLine(end.lastLine) + "\n";
    NotifyDesktop("Encoding " + subject + " failed", last + EndLine(end.waitStatus));
}

} // namespace vantrel::console
