// Stands in for the desktop's notification service on a private session bus: owns org.freedesktop.Notifications,
// appends each notification to the file named by its argument as "SUMMARY<TAB>BODY" on a line of its own (a line
// break in the body written as "\n"), and prints
// "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QTextStream>
#include <QVariantMap>

#include <cstdio>

class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit Notifications(QString record)
        : record_(std::move(record)) {}

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
                const QVariantMap&, int) {
        QFile file(record_);
        if (file.open(QIODevice::Append | QIODevice::Text))
            QTextStream(&file) << summary << '\t' << QString(body).replace(QLatin1Char('\n'), QStringLiteral("\\n"))
                               << '\n';
        return ++next_;
    }

private:
    QString record_;
    uint next_ = 0;
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    Notifications service(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "FakeNotifications.moc"
