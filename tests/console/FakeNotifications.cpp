// Stands in for the desktop's notification service on a private session bus: owns org.freedesktop.Notifications,
// appends each notification to the file named by its argument as "SUMMARY<TAB>BODY" on a line of its own (a line
// break in the body written as "\n"), and what else it was given to that file's name with ".details" added, as
// "ID<TAB>ACTIONS<TAB>HINTS" (the actions joined by ",", the hints as "key=value" joined by ";"), and "withdrawn ID"
// when a client closes one. Prints "ready" once it owns the name.
//
// Like a server whose notices expire, it closes each notice as soon as it has shown it, unless told to keep them. The
// test drives it through org.example.FakeNotifications at /control: Keep(bool), SetCapabilities(as), and
// Invoke(u id, s key) and Close(u id), which emit the signals a user's click or dismissal makes a server emit.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

namespace {

const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

void Emit(const QString& name, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(Path, Interface, name);
    signal.setArguments(arguments);
    QDBusConnection::sessionBus().send(signal);
}

QString HintText(const QVariant& value) {
    // The urgency is a byte, which Qt's D-Bus gives as an unsigned char.
    return value.userType() == QMetaType::UChar ? QString::number(value.value<uchar>()) : value.toString();
}

} // namespace

class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit Notifications(QString record)
        : record_(std::move(record)) {}

    bool keep = false;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int) {
        const uint id = ++next_;
        append(record_, summary + QLatin1Char('\t') + QString(body).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
        QStringList pairs;
        for (auto hint = hints.begin(); hint != hints.end(); ++hint) {
            pairs << hint.key() + QLatin1Char('=') + HintText(hint.value());
        }
        append(record_ + QStringLiteral(".details"), QString::number(id) + QLatin1Char('\t') +
                                                         actions.join(QLatin1Char(',')) + QLatin1Char('\t') +
                                                         pairs.join(QLatin1Char(';')));
        if (!keep) {
            QTimer::singleShot(0, this, [id] { Emit(QStringLiteral("NotificationClosed"), {id, 1U}); });
        }
        return id;
    }

    void CloseNotification(uint id) {
        append(record_ + QStringLiteral(".details"), QStringLiteral("withdrawn ") + QString::number(id));
        Emit(QStringLiteral("NotificationClosed"), {id, 3U});
    }

    QStringList GetCapabilities() { return capabilities; }

    QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion) {
        vendor = QStringLiteral("Vantrel's tests");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notifications");
    }

private:
    static void append(const QString& path, const QString& line) {
        QFile file(path);
        if (file.open(QIODevice::Append | QIODevice::Text)) {
            QTextStream(&file) << line << '\n';
        }
    }

    QString record_;
    uint next_ = 0;
};

class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.FakeNotifications")

public:
    explicit Control(Notifications& service)
        : service_(service) {}

public slots:
    void Keep(bool keep) { service_.keep = keep; }
    void SetCapabilities(const QStringList& capabilities) { service_.capabilities = capabilities; }
    void Invoke(uint id, const QString& key) {
        Emit(QStringLiteral("ActionInvoked"), {id, key});
        Emit(QStringLiteral("NotificationClosed"), {id, 2U});
    }
    void Close(uint id) { Emit(QStringLiteral("NotificationClosed"), {id, 2U}); }

private:
    Notifications& service_;
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    Notifications service(QString::fromLocal8Bit(argv[1]));
    Control control(service);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(Path, &service, QDBusConnection::ExportAllSlots) ||
        !bus.registerObject(QStringLiteral("/control"), &control, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "FakeNotifications.moc"
