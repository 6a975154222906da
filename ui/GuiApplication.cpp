#include "GuiApplication.h"

// The icon is built into a static library, whose resources register themselves only when asked to; this cannot be
// done from inside a namespace.
static void RegisterIcon() {
    Q_INIT_RESOURCE(icon);
}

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
    QApplication::setWindowIcon(ProgramIcon());
    return application;
}

QIcon ProgramIcon() {
    [[maybe_unused]] static const bool registered = (RegisterIcon(), true);
    return QIcon(QStringLiteral(":/pictures/icon.png"));
}

} // namespace vantrel
