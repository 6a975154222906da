#include "Progress.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>
#include <utility>

namespace vantrel::encoders {

Progress::Progress(std::string program, std::int64_t total)
    : program_(std::move(program))
    , total_(total)
    , terminal_(isatty(STDERR_FILENO) == 1) {}

void Progress::show(std::int64_t done) {
    if (total_ <= 0) {
        return;
    }
    const int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total_));
    const int step = terminal_ ? 1 : 10;
    // Never back: when chunks fail to join, encoding starts again from the beginning on one core.
    if (percent / step <= shown_ / step) {
        return;
    }
    shown_ = percent;
    if (terminal_) {
        std::cerr << '\r' << program_ << ": " << percent << "% " << std::flush;
    } else {
        std::cerr << program_ << ": " << percent << "%\n";
    }
}

void Progress::finish(const std::string& output, double seconds) {
    if (terminal_ && shown_ >= 0) {
        std::cerr << '\n';
    }
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.1f", seconds);
    std::cerr << program_ << ": wrote " << output << " (" << duration << " s)\n";
}

} // namespace vantrel::encoders
