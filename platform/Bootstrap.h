#pragma once

#include <array>
#include <csignal>
#include <string>

// What every Vantrel program decides for its whole process before it does anything else: its descriptors 0 to 2,
// its signal dispositions, the environment it leaves to Qt and to the programs it starts. The rest of the code takes
// these from here.
namespace vantrel::bootstrap {

// The signals that end a program from outside: a stop asked for (SIGTERM), Ctrl+C (SIGINT), a closed terminal or a
// logout (SIGHUP). The console stops its encoder on each, and an encoder removes its half-written output.
inline constexpr std::array<int, 3> EndingSignals{SIGTERM, SIGINT, SIGHUP};
// The same, as a set to block or unblock.
sigset_t EndingSignalSet();

// A bus address that refuses at once: no socket listens at /dev/null. (libdbus takes an unset address as a request
// to start a bus, and leaks on an empty one.)
inline constexpr const char* NoBusAddress = "unix:path=/dev/null";

// The platforms Qt tries when the user has named none (QT_QPA_PLATFORM unset or empty): xcb first, because the
// windows are placed at absolute positions, which a Wayland client cannot do while XWayland allows it; Wayland stays
// as the fallback where no X server answers.
inline constexpr const char* DefaultQtPlatforms = "xcb;wayland";

enum class Program {
    Vantrel, // the main window, or command-line mode
    Console, // vantrel-console, which starts an encoder and waits for it
    Encoder, // vantrel-l3enc and vantrel-tompg
};

// The first thing each program does, before it opens anything:
// - A launcher or a service manager may start it with descriptors 0, 1 or 2 closed: the next pipe, socket or file it
//   opened would land there, and what is meant for stderr would be written into it (a stop request, the settings
//   store, the MP3). Each closed one is opened on /dev/null.
// - A reader of stdout or stderr that goes away (a pipe into `head`) must cost the program its lines, never its work:
//   SIGPIPE is ignored, and writes fail with EPIPE instead. The programs it starts get the default handling back
//   (platform/ChildProcess.h).
// - The console takes SIGCHLD back to its default: an ignored one, inherited from whoever started it, would take the
//   encoder's status away.
// - An encoder whose starter has it ended by a signal of its choice when the starter dies (vantrel-console asks for
//   SIGKILL, so that no encoder outlives its window) takes SIGTERM instead, which ends it as surely and lets it remove
//   its temporary file first; an encoder of another make still gets what was asked.
// False when /dev/null cannot be opened; the program should end then.
bool Settle(Program program);

// Before Qt is loaded, when no session bus is named: Qt's D-Bus users (the accessibility bridge, the file dialog's
// theme) would connect to the bus at $XDG_RUNTIME_DIR/bus, or have libdbus start a dbus-daemon that outlives the
// program and writes ~/.dbus. NoBusAddress makes each of them fail at once instead; the processes started later (an
// encoder's console window) inherit it, and leave the bus alone as well.
void KeepOffUnnamedSessionBus();

// Before the application object is made: DefaultQtPlatforms, unless the user has chosen platforms.
void ChooseQtPlatforms();

// The platforms Qt will try, as written: the user's QT_QPA_PLATFORM, or DefaultQtPlatforms.
std::string QtPlatforms();

} // namespace vantrel::bootstrap
