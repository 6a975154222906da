#include "GuiApplication.h"

#include "Picture.h"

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
    QApplication::setWindowIcon(WindowIcon());
    return application;
}

} // namespace vantrel
