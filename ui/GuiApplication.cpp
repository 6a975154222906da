#include "GuiApplication.h"

#include <QFile>
#include <QIcon>

namespace vantrel {

void PreferXcbPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    }
}

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    if (QCoreApplication::instance()) {
        return nullptr;
    }
    PreferXcbPlatform();
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    const QString icon = QStringLiteral(":/pictures/icon.png");
    if (QFile::exists(icon)) {
        QApplication::setWindowIcon(QIcon(icon));
    }
    return application;
}

} // namespace vantrel
