#pragma once

#include <stdexcept>

namespace vantrel::encoders {

// Ends the run: main prints the text as the one line that says why, and exits with a non-zero status.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments are not in the program's one accepted form: main adds the usage line.
class UsageFailure : public Failure {
public:
    using Failure::Failure;
};

} // namespace vantrel::encoders
