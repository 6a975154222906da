#pragma once

#include <core/Services.h>

namespace vantrel {

// The lines of command-line mode: "vantrel: <message>" on stderr, where a terminal or a log shows them, each kept to
// one line (OneLine).
class StderrReporter : public Reporter {
public:
    void report(const std::string& message) override;
};

} // namespace vantrel
