#include "WindowlessNotices.h"

#include <platform/DesktopNotice.h>
#include <platform/OneLine.h>
#include <ui/EndNotices.h>

#include <cctype>
#include <cstdio>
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
        const NoticeText ready = ReadyText(subject, OneLine(output.parent_path().string()), took);
        NotifyDesktop(ready.summary, ready.body, NoticeKind::Ready);
        return;
    }
    const NoticeText failed = FailedText(subject, OneLine(end.lastLine), end.waitStatus);
    NotifyDesktop(failed.summary, failed.body, NoticeKind::Failed);
}

} // namespace vantrel::console
