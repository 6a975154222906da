#pragma once

#include <chrono>
#include <string>

namespace vantrel {

// Whether the session bus answers: the bus that libdbus would use (DBUS_SESSION_BUS_ADDRESS, or else
// $XDG_RUNTIME_DIR/bus), asked to authenticate us and answering within `bound`. A bus that is named nowhere does
// not answer: libdbus would start one of its own (dbus-launch --autolaunch) that outlives us. UNIX socket and TCP
// addresses are asked; a bus that answers the authentication must answer the Hello that follows it too.
bool SessionBusAnswers(std::chrono::milliseconds bound = std::chrono::seconds(1));

// Before Qt is loaded, so that neither Qt's accessibility bridge, its dialogs nor a notification waits for a bus that
// accepts connections and never answers (a stopped or hung dbus-daemon, the stale address of a session that has
// ended): the session bus named by DBUS_SESSION_BUS_ADDRESS and the accessibility bus, named by AT_SPI_BUS_ADDRESS or
// else by the display (`displayAccessibilityBus`, which Qt's xcb platform connects to), are asked together within
// `bound`. Each that does not answer is replaced by bootstrap::NoBusAddress in the environment, which the programs
// started later inherit. Gives the sentence that says which did not answer, or nothing when all that are named
// answered.
std::string KeepOffSilentBuses(const std::string& displayAccessibilityBus,
                               std::chrono::milliseconds bound = std::chrono::seconds(1));

} // namespace vantrel
