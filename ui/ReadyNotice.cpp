#include "ReadyNotice.h"

#include <platform/ChildProcess.h>
#include <platform/DesktopNotice.h>
#include <platform/SessionBus.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace vantrel::console {

namespace {

// The notice is a courtesy: a notification service that takes longer is not waited for.
constexpr int ReplyTimeoutMs = 2000;
// A file manager that D-Bus starts for ShowItems may take a few seconds to take the call.
constexpr int ShowItemsTimeoutMs = 5000;

const QString DefaultAction = QStringLiteral("default");
const QString OpenFolderAction = QStringLiteral("open-folder");

QVariantMap Hints(NoticeKind kind) {
    QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(NoticeDesktopEntry)},
                      {QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(NoticeUrgency(kind)))}};
    if (const QString category = QString::fromLatin1(NoticeCategory(kind)); !category.isEmpty()) {
        hints.insert(QStringLiteral("category"), category);
    }
    return hints;
}

// A server that shows markup in bodies reads "<" and "&" in a file name as markup.
QString BodyFor(const QString& body, const QStringList& capabilities) {
    return capabilities.contains(QStringLiteral("body-markup")) ? body.toHtmlEscaped() : body;
}

} // namespace

void XdgOpener::open(const std::string& path) {
    const std::string program = FindOnPath("xdg-open");
    if (!program.empty()) {
        ChildOptions options;
        options.argv = {program, path};
        StartChild(options);
    }
}

NotificationsInterface::NotificationsInterface(const QDBusConnection& bus, QObject* parent)
    : QDBusAbstractInterface(QStringLiteral("org.freedesktop.Notifications"),
                             QStringLiteral("/org/freedesktop/Notifications"), "org.freedesktop.Notifications", bus,
                             parent) {
    setTimeout(ReplyTimeoutMs);
}

DesktopNotice::DesktopNotice(Opener& opener, QObject* parent)
    : QObject(parent)
    , opener_(opener) {}

bool DesktopNotice::connectService() {
    if (service_ != nullptr) {
        return true;
    }
    // Asked again: a bus that answered when the window opened may have stopped since, and connecting to it would
    // wait without a bound.
    if (!SessionBusAnswers()) {
        return false;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    service_ = new NotificationsInterface(bus, this);
    // Connected before any notice is shown, so that a click that comes at once is not missed.
    connect(service_, &NotificationsInterface::ActionInvoked, this, &DesktopNotice::actionInvoked);
    connect(service_, &NotificationsInterface::NotificationClosed, this,
            [this](uint id, uint) { notificationClosed(id); });
    const QDBusReply<QStringList> capabilities = service_->call(QStringLiteral("GetCapabilities"));
    capabilities_ = capabilities.isValid() ? capabilities.value() : QStringList();
    return true;
}

void DesktopNotice::ready(const QString& summary, const QString& body, const QString& output) {
    show(summary, body, {DefaultAction, tr("Open"), OpenFolderAction, tr("Open Folder")}, Hints(NoticeKind::Ready),
         {0, QFileInfo(output).absoluteFilePath(), {}});
}

void DesktopNotice::failed(const QString& summary, const QString& body, std::function<void()> bringForward) {
    show(summary, body, {DefaultAction, tr("Show")}, Hints(NoticeKind::Failed), {0, {}, std::move(bringForward)});
}

void DesktopNotice::show(const QString& summary, const QString& body, const QStringList& actions,
                         const QVariantMap& hints, Shown shown) {
    if (!connectService()) {
        return;
    }
    // Without actions the notice is what it always was, and nothing waits for it.
    const bool clickable = capabilities_.contains(QStringLiteral("actions"));
    const QDBusReply<uint> id =
        service_->call(QStringLiteral("Notify"), QStringLiteral("Vantrel"), 0U, QString::fromLatin1(NoticeDesktopEntry),
                       summary, BodyFor(body, capabilities_), clickable ? actions : QStringList(), hints, -1);
    if (clickable && id.isValid()) {
        shown.id = id.value();
        shown_ = std::move(shown);
    }
}

void DesktopNotice::withdraw() {
    if (shown_ && service_ != nullptr) {
        service_->call(QStringLiteral("CloseNotification"), shown_->id);
    }
    settle();
}

void DesktopNotice::actionInvoked(uint id, const QString& key) {
    if (!shown_ || shown_->id != id) {
        return;
    }
    const Shown shown = *shown_;
    if (key == OpenFolderAction) {
        showInFolder(shown.output);
    } else if (key == DefaultAction && shown.bringForward) {
        shown.bringForward();
    } else if (key == DefaultAction) {
        opener_.open(shown.output.toStdString());
    }
    // A server closes the notice once it is used, and need not say so.
    if (!shown.bringForward) {
        settle();
    }
}

void DesktopNotice::notificationClosed(uint id) {
    if (shown_ && shown_->id == id) {
        settle();
    }
}

void DesktopNotice::showInFolder(const QString& output) {
    QDBusMessage showItems = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    showItems << QStringList{QUrl::fromLocalFile(output).toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage reply = service_->connection().call(showItems, QDBus::Block, ShowItemsTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        opener_.open(QFileInfo(output).absolutePath().toStdString());
    }
}

void DesktopNotice::settle() {
    if (shown_) {
        shown_.reset();
        emit settled();
    }
}

} // namespace vantrel::console
