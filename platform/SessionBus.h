#pragma once

#include <chrono>

namespace vantrel::console {

// Whether the session bus answers: the bus that libdbus would use (DBUS_SESSION_BUS_ADDRESS, or else
// $XDG_RUNTIME_DIR/bus), asked to authenticate us and answering within `bound`. A bus that is named nowhere does
// not answer: libdbus would start one of its own (dbus-launch --autolaunch) that outlives us. Only UNIX socket
// addresses are asked.
bool SessionBusAnswers(std::chrono::milliseconds bound = std::chrono::seconds(1));

// A bus address that refuses at once: no socket listens at /dev/null. (libdbus takes an unset address as a request
// to start a bus, and leaks on an empty one.)
inline constexpr const char* NoSessionBus = "unix:path=/dev/null";

// Before Qt is loaded: when the session bus does not answer, DBUS_SESSION_BUS_ADDRESS becomes NoSessionBus, so that
// neither Qt's accessibility bridge nor the notification waits for a stopped bus or starts a bus of its own.
void HideSilentSessionBus();

} // namespace vantrel::console
