#include "CoreLoad.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <sched.h>
#include <string>
#include <thread>

namespace vantrel::encoders {

namespace {

// Looks at the runnable threads, and the time between them: long enough for a program that only starts or wakes to
// have gone back to sleep, short enough not to delay an encoding's start noticeably.
constexpr int Looks = 5;
constexpr auto BetweenLooks = std::chrono::milliseconds(2);

// The runnable threads now, this one among them: the fourth field of /proc/loadavg, "runnable/existing".
int Runnable() {
    std::ifstream loadavg("/proc/loadavg");
    double minute = 0;
    double five = 0;
    double fifteen = 0;
    int runnable = 0;
    char slash = 0;
    if (!(loadavg >> minute >> five >> fifteen >> runnable >> slash) || slash != '/') {
        return 1;
    }
    return runnable;
}

} // namespace

int SystemCoreLoad::cores() const {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    }
    return std::max(1, CPU_COUNT(&set));
}

int SystemCoreLoad::busy() const {
    int fewest = std::numeric_limits<int>::max();
    for (int look = 0; look < Looks; ++look) {
        if (look > 0) {
            std::this_thread::sleep_for(BetweenLooks);
        }
        fewest = std::min(fewest, Runnable());
    }
    return std::max(0, fewest - 1);
}

int FreeCores(const CoreLoad& load) {
    return std::max(1, load.cores() - load.busy());
}

} // namespace vantrel::encoders
