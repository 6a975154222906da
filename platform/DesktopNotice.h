#pragma once

#include <string>

namespace vantrel {

// What a notice is about, as the notification protocol's hints tell the server: its category and urgency.
enum class NoticeKind {
    Plain,  // no category, normal urgency
    Ready,  // an encoding has ended well: "transfer.complete"
    Failed, // an encoding has failed: "transfer.error", critical, so that it stays until the user has seen it
};

// The hints every notice carries and those of its kind, as D-Bus gives them their types: the desktop entry that
// names Vantrel (its .desktop file without the ending), the category, and the urgency (a byte: 1 normal, 2 critical).
inline constexpr const char* NoticeDesktopEntry = "org.example.Vantrel";
const char* NoticeCategory(NoticeKind kind);
unsigned char NoticeUrgency(NoticeKind kind);

// A notification on the desktop (org.freedesktop.Notifications on the session bus), for a program without Qt: the
// console, whose console window module, which gives its notices otherwise, is what is missing. libdbus is opened only
// here, so that a start that gives no notice loads none of it. Shown when the session bus answers and a notification
// service takes it within a few seconds; otherwise nothing is shown and nothing is said, and the caller waits no
// longer than that bound. A server that shows markup in bodies gets the body escaped: a file name is shown as it is.
void NotifyDesktop(const std::string& summary, const std::string& body, NoticeKind kind = NoticeKind::Plain);

} // namespace vantrel
