/*
 * Turns a count of finished samples into a percentage on stderr, printing only when it reaches a
 * new step, and remembers whether a terminal line is still open so that later messages start on a
 * fresh one.
 */
#include "Progress.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>
#include <utility>

namespace vantrel::encoders {

Progress::Progress(std::string program, std::int64_t total, std::function<void(std::int64_t)> observer)
    : program_(std::move(program))
    , total_(total)
    , observer_(std::move(observer))
    , terminal_(isatty(STDERR_FILENO) == 1) {}

void Progress::show(std::int64_t done) {
    if (observer_) {
        observer_(done);
    }
    if (total_ <= 0) {
        return;
    }
    const int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total_));
    // shown_ starts at -1. On a terminal -1 / 1 is below 0, so 0% is printed; in a log -1 / 10
    // rounds to 0, so the first line comes at 10% or above, and 19% after 10% stays silent.
    const int step = terminal_ ? 1 : 10;
    // Never back: when chunks fail to join, encoding starts again from the beginning on one core.
    if (percent / step <= shown_ / step) {
        return;
    }
    shown_ = percent;
    if (terminal_) {
        std::cerr << '\r' << program_ << ": " << percent << "% " << std::flush;
        lineOpen_ = true;
    } else {
        std::cerr << program_ << ": " << percent << "%\n";
    }
}

void Progress::endLine() {
    if (lineOpen_) {
        std::cerr << '\n';
        lineOpen_ = false;
    }
}

void Progress::finish(const std::string& output, double seconds) {
    endLine();
    std::cerr << program_ << ": wrote " << output << " (" << OneDecimal(seconds) << " s)\n";
}

std::string OneDecimal(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

} // namespace vantrel::encoders
