#pragma once

#include "Services.h"

namespace vantrel {

// Starts a program detached from Vantrel: in a session of its own, reparented away from us at once, reading
// /dev/null and writing to our output, with default signal handling. The program is exec'd directly from
// argv[0], never through a shell or a search of PATH. Whether the exec itself succeeded is known before
// start() returns, so a refused launch is reported with the system's reason.
class PosixProcessStarter : public ProcessStarter {
public:
    LaunchResult start(const std::vector<std::string>& argv) override;
};

} // namespace vantrel
