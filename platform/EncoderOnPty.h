#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vantrel {

// An encoder running on a pseudo-terminal of its own: it writes to the terminal's far end as it would to a console
// (so its progress comes unbuffered and "\r" updates work), and its output is read from `terminal`.
struct EncoderOnPty {
    pid_t pid = -1;
    int terminal = -1; // the terminal's near end, non-blocking and close-on-exec
    int error = 0;     // the errno of the step that failed; pid and terminal are then unset
};

// Starts argv[0] with argv (never through a shell or a PATH search) in a session of its own whose controlling
// terminal is the new one, so that its process group can be stopped as one. It reads /dev/null, starts with
// default signal handling, and is killed when the calling process dies before it. Returns once the exec has succeeded
// or failed, with the exec's own errno on failure.
EncoderOnPty StartOnPty(const std::vector<std::string>& argv);

} // namespace vantrel
