#pragma once

#include <stdexcept>
#include <string>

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

// The input is no longer what the encoding started from: another file renamed over it, shortened, rewritten, or
// unreadable part-way. Whatever was encoded would mix two recordings or stop short, so none of it is kept.
class InputChanged : public Failure {
public:
    explicit InputChanged(const std::string& path)
        : Failure(path + " changed while it was being encoded; nothing was written") {}
};

} // namespace vantrel::encoders
