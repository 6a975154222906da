#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vantrel::encoders {

// Tells on stderr how far the encoding is: a percentage rewritten in place on a terminal, a line per tenth in a log
// (a detached encoder writes into whatever its starter's stderr is).
class Progress {
public:
    // total is 0 when the input does not say how long it is; then no percentage is shown. The observer, when there
    // is one, hears every look at the progress.
    Progress(std::string program, std::int64_t total, std::function<void(std::int64_t)> observer = {});
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // Ends the percentage's line, so that a failure's line stands on its own.
    ~Progress() { endLine(); }

    void show(std::int64_t done);
    // Ends the line the percentage is rewritten in, on a terminal, once.
    void endLine();
    void finish(const std::string& output, double seconds);

private:
    std::string program_;
    std::int64_t total_;
    std::function<void(std::int64_t)> observer_;
    bool terminal_;
    bool lineOpen_ = false;
    int shown_ = -1;
};

// Seconds to one decimal, as the encoders' messages give lengths.
std::string OneDecimal(double seconds);

} // namespace vantrel::encoders
