#pragma once

#include <core/Services.h>

class QWidget;

namespace vantrel {

// Reports to the user in a warning box titled "Vantrel" over the given window (or over none), and returns when the
// user has closed it.
class MessageBoxReporter : public Reporter {
public:
    explicit MessageBoxReporter(QWidget* parent = nullptr);

    void report(const std::string& message) override;

private:
    QWidget* parent_;
};

} // namespace vantrel
