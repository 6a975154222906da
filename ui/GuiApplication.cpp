/*
 * Makes the one QApplication a process may have and builds the program's icon from an embedded
 * picture at two scales.
 */
#include "GuiApplication.h"

#include "pictures/EmbeddedPictures.h"

#include <platform/Bootstrap.h>

namespace vantrel {

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    if (QCoreApplication::instance()) {
        return nullptr;
    }
    // Qt picks its platform plugin while QApplication is constructed, so this must come first.
    bootstrap::ChooseQtPlatforms();
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setWindowIcon(ProgramIcon());
    return application;
}

// QPixmap needs an application object, so call this only once one exists.
QIcon ProgramIcon() {
    QIcon icon(EmbeddedPixmap(IconPictures(), QStringLiteral("icon"), 1.0));
    icon.addPixmap(EmbeddedPixmap(IconPictures(), QStringLiteral("icon"), 2.0));
    return icon;
}

} // namespace vantrel
