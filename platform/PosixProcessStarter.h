#pragma once

#include "ChildProcess.h"

#include <core/Services.h>

#include <string>

namespace vantrel {

// Starts a program away from Vantrel: in a session of its own, reading /dev/null, with default signal handling (see
// ChildOptions). Detached, it is reparented away from us at once; as a child of ours it is started without a middle
// process, for a caller that ends at once (command-line mode), and init adopts it then. The program is exec'd directly
// from argv[0], never through a shell or a search of PATH. Whether the exec itself succeeded is known before start()
// returns, so a refused launch is reported with the system's reason.
//
// Given the path of the console program, the starter runs the console in the encoder's place (when it is there): the
// console starts the encoder on a pseudo-terminal, shows its output in a window of its own and reports the encoder's
// exec result back before it loads anything else, so start() still returns as soon as the encoder runs or is
// refused. Without one, the encoder writes to our own output.
class PosixProcessStarter : public ProcessStarter {
public:
    explicit PosixProcessStarter(std::string consolePath = {},
                                 ChildOptions::Parent parent = ChildOptions::Parent::Detached);
    LaunchResult start(const Launch& launch) override;

    // The console's command line for a launch: its options, then the encoder's vector unchanged.
    static std::vector<std::string> ConsoleArguments(const std::string& consolePath, const Launch& launch);

private:
    std::string consolePath_;
    ChildOptions::Parent parent_;
};

} // namespace vantrel
