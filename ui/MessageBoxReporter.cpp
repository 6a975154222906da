/*
 * Shows a message, taken as UTF-8, in a modal warning box over the stored parent.
 */
#include "MessageBoxReporter.h"

#include <QMessageBox>

namespace vantrel {

MessageBoxReporter::MessageBoxReporter(QWidget* parent)
    : parent_(parent) {}

void MessageBoxReporter::report(const std::string& message) {
    QMessageBox::warning(parent_, QStringLiteral("Vantrel"), QString::fromStdString(message));
}

} // namespace vantrel
