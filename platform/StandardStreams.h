#pragma once

namespace vantrel {

// What every program does first, before it opens anything. A launcher or a service manager may start it with
// descriptors 0, 1 or 2 closed: the next pipe, socket or file it opened would land there, and a library's warning
// written to "stderr" would go into it (a stop request, the settings store). So each closed one is opened on
// /dev/null. And a reader of stdout or stderr that goes away (a pipe into `head`) must cost the program its lines,
// never its work: SIGPIPE is ignored, and writes fail with EPIPE instead. The programs it starts get the default
// handling back (platform/ChildProcess.h). False when /dev/null cannot be opened; the program should end then.
bool SettleStandardStreams();

} // namespace vantrel
