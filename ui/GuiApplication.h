#pragma once

#include <QApplication>
#include <QIcon>

#include <memory>

namespace vantrel {

// Chooses the xcb platform when the user has chosen none (QT_QPA_PLATFORM unset or empty): the windows are placed
// at absolute positions, which a Wayland client cannot do, while XWayland allows it. Wayland stays as the fallback
// where no X server answers. Must run before the application object is made.
void PreferXcbPlatform();

// The program's application object: the preferred platform, the name "Vantrel", the program icon; the toolkit's
// default font is left alone. Gives null when an application object exists already: the caller keeps using that one.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

// The program's icon, in both sizes, for the window manager to choose from.
QIcon ProgramIcon();

} // namespace vantrel
