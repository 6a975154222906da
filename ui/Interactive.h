#pragma once

namespace vantrel {

// Interactive mode: the main window over the real services, from start-up until the program ends; gives the exit
// status.
int RunInteractive(int argc, char** argv);

} // namespace vantrel
