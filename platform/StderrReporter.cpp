#include "StderrReporter.h"

#include <cstdio>

namespace vantrel {

void StderrReporter::report(const std::string& message) {
    std::fprintf(stderr, "vantrel: %s\n", message.c_str());
}

} // namespace vantrel
