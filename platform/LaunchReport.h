#pragma once

#include <cstdint>

namespace vantrel {

// What the starter learns on its report pipe, written whole in one write() so that a reader never sees half of one.
// The starter's child writes one only when it fails (before or instead of exec); the console writes one once it has
// started the encoder, or failed to.
struct LaunchReport {
    std::int32_t from;  // who is reporting: ReportFromStarter or ReportFromConsole
    std::int32_t error; // 0: the encoder runs; otherwise the errno of the failed step
};

inline constexpr std::int32_t ReportFromStarter = 1;
inline constexpr std::int32_t ReportFromConsole = 2;

// The descriptor on which the console program finds the report pipe when it is started with `--report-fd`.
inline constexpr int ConsoleReportFd = 3;

} // namespace vantrel
