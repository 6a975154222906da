#include "MessageBoxReporter.h"

#include <QMessageBox>

namespace vantrel {

MessageBoxReporter::MessageBoxReporter(QWidget* parent)
    : m_parent(parent) {}

void MessageBoxReporter::report(const std::string& message) {
    QMessageBox::warning(m_parent, QStringLiteral("Vantrel"), QString::fromStdString(message));
}

} // namespace vantrel
