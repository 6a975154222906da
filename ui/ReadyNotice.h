#pragma once

#include <QString>

namespace vantrel::console {

// Tells the desktop that an encoding has finished well, for a user who never looked at its window.
class ReadyNotice {
public:
    virtual ~ReadyNotice() = default;
    virtual void show(const QString& summary, const QString& body) = 0;
};

// A notification through org.freedesktop.Notifications on the session bus. Without a session bus or a notification
// service nothing is shown and nothing is said: the notice is a courtesy, the window already told the outcome.
class DesktopNotice : public ReadyNotice {
public:
    void show(const QString& summary, const QString& body) override;
};

} // namespace vantrel::console
