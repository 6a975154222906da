/*
 * Writes each message to stderr as one prefixed, newline-ended line.
 */
#include "StderrReporter.h"

#include "OneLine.h"

#include <cstdio>

namespace vantrel {

void StderrReporter::report(const std::string& message) {
    std::fprintf(stderr, "vantrel: %s\n", OneLine(message).c_str());
}

} // namespace vantrel
