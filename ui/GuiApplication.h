#pragma once

#include <QApplication>
#include <QIcon>

#include <memory>

namespace vantrel {

// The program's application object: the platforms of platform/Bootstrap.h, the name "Vantrel", the program icon; the toolkit's
// default font is left alone. Gives null when an application object exists already: the caller keeps using that one.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

// The program's icon, in both sizes, for the window manager to choose from.
QIcon ProgramIcon();

} // namespace vantrel
