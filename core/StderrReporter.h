#pragma once

#include "Services.h"

namespace vantrel {

// Command-line mode has no window to show a message in: "vantrel: <message>" on stderr.
class StderrReporter : public Reporter {
public:
    void report(const std::string& message) override;
};

} // namespace vantrel
