#pragma once

#include <string>

namespace vantrel {

// A notification on the desktop (org.freedesktop.Notifications on the session bus), for a program without Qt: the
// console, whose window module, which gives its notices otherwise, is what is missing. libdbus is opened only here,
// so that a start that gives no notice loads none of it. Shown when the session bus answers and a notification
// service takes it within a few seconds; otherwise nothing is shown and nothing is said, and the caller waits no
// longer than that bound.
void NotifyDesktop(const std::string& summary, const std::string& body);

} // namespace vantrel
