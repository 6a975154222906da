#pragma once

#include <QDBusAbstractInterface>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace vantrel::console {

// Tells the desktop how an encoding has ended, for a user who never looked at its window.
class ReadyNotice {
public:
    virtual ~ReadyNotice() = default;
    // The MP3 at `output` is ready.
    virtual void ready(const QString& summary, const QString& body, const QString& output) = 0;
    // The encoding has failed; `bringForward` shows the window that tells why.
    virtual void failed(const QString& summary, const QString& body, std::function<void()> bringForward) = 0;
    // Takes back a notice that is still shown: what it leads to has gone.
    virtual void withdraw() = 0;
    // Whether a notice shown can still be clicked, so that the program must not end yet.
    virtual bool waiting() const = 0;
};

// Opens a file or a folder as the desktop does by default: the MP3 in its player, a folder in the file manager.
class Opener {
public:
    virtual ~Opener() = default;
    virtual void open(const std::string& path) = 0;
};

// xdg-open, found on PATH and started detached from an argument vector; nothing happens where it is not installed.
class XdgOpener : public Opener {
public:
    void open(const std::string& path) override;
};

// org.freedesktop.Notifications as seen from here: Notify and the other calls, and the two signals, which Qt's D-Bus
// connects as a notice needs them.
class NotificationsInterface : public QDBusAbstractInterface {
    Q_OBJECT
public:
    explicit NotificationsInterface(const QDBusConnection& bus, QObject* parent = nullptr);

signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);
};

// Notices through org.freedesktop.Notifications on the session bus, as the freedesktop.org protocol has them: the ready
// notice opens the MP3 with the desktop's player when clicked, and offers "Open Folder", which shows it in the file
// manager (org.freedesktop.FileManager1), or opens its folder where no file manager offers that; the failure notice is
// critical, and brings the window forward when clicked. Both name Vantrel's desktop entry and their category. A server
// that offers no actions gets the plain notices. Without a session bus or a notification service nothing is shown and
// nothing is said: the window tells the outcome as well.
class DesktopNotice : public QObject, public ReadyNotice {
    Q_OBJECT
public:
    explicit DesktopNotice(Opener& opener, QObject* parent = nullptr);

    void ready(const QString& summary, const QString& body, const QString& output) override;
    void failed(const QString& summary, const QString& body, std::function<void()> bringForward) override;
    void withdraw() override;
    bool waiting() const override { return shown_.has_value(); }

signals:
    // The notice that was waiting has been closed, or used.
    void settled();

private:
    struct Shown {
        uint id = 0;
        QString output;                     // the MP3, for a ready notice
        std::function<void()> bringForward; // for a failure notice
    };

    // Connects to the notification service, asking first whether the bus answers; false when there is none.
    bool connectService();
    void show(const QString& summary, const QString& body, const QStringList& actions, const QVariantMap& hints,
              Shown shown);
    void actionInvoked(uint id, const QString& key);
    void notificationClosed(uint id);
    void showInFolder(const QString& output);
    void settle();

    Opener& opener_;
    NotificationsInterface* service_ = nullptr;
    QStringList capabilities_;
    std::optional<Shown> shown_;
};

} // namespace vantrel::console
