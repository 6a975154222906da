#pragma once

#include <cstdint>
#include <string>

namespace vantrel::encoders {

// Tells on stderr how far the encoding is: a percentage rewritten in place on a terminal, a line per tenth in a log
// (a detached encoder writes into whatever its starter's stderr is).
class Progress {
public:
    // total is 0 when the input does not say how long it is; then no percentage is shown.
    Progress(std::string program, std::int64_t total);

    void show(std::int64_t done);
    void finish(const std::string& output, double seconds);

private:
    std::string program_;
    std::int64_t total_;
    bool terminal_;
    int shown_ = -1;
};

} // namespace vantrel::encoders
