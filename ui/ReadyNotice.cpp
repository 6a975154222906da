#include "ReadyNotice.h"

#include <platform/SessionBus.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace vantrel::console {

namespace {

// The window closes right after the notice; a notification service that takes longer is not waited for.
constexpr int ReplyTimeoutMs = 2000;

} // namespace

void DesktopNotice::show(const QString& summary, const QString& body) {
    // Asked again: a bus that answered when the window opened may have stopped since, and connecting to it would
    // wait without a bound.
    if (!SessionBusAnswers()) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    notify << QStringLiteral("Vantrel") << 0U << QStringLiteral("org.example.Vantrel") << summary << body
           << QStringList() << QVariantMap() << -1;
    bus.call(notify, QDBus::Block, ReplyTimeoutMs);
}

} // namespace vantrel::console
