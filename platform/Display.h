#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantrel {

// What the window system answered, asked without Qt: Qt aborts the whole program when its display does not answer,
// and it must never be loaded for one that does not.
struct DisplayAnswer {
    enum class State {
        Absent,    // no display is named at all
        Silent,    // every display named was tried, and none answered
        Reachable, // one answered, or the platform Qt was told to use needs none
    };
    State state = State::Absent;
    std::vector<std::string> silent;   // the displays that did not answer, as the user named them: ":99", "wayland-1"
    std::vector<std::string> unset;    // the variables that would have named one: "DISPLAY", "WAYLAND_DISPLAY"
    std::vector<std::string> noPlugin; // the platforms asked for that Qt has no plugin for here: "wayland"
    // The accessibility bus the X server's root window names (AT_SPI_BUS), which Qt's xcb platform connects to
    // without a bound; empty when none is named or the display is not an X server.
    std::string accessibilityBus;
};

// Tries the platforms Qt will try, in its order (bootstrap::QtPlatforms() in platform/Bootstrap.h, read as Qt reads
// it), each only when Qt's plugin for it is installed: xcb connects to $DISPLAY, Wayland to the socket
// $WAYLAND_DISPLAY names, and each must answer within about two seconds. A platform that needs no display
// server (offscreen, vnc) counts as reachable. Never waits longer than that for any one display.
// `meanwhile`, when given, runs once in this process before the answer is given, while an X server is asked if one
// is: work that needs no display, such as loading the window module, then costs no time of its own.
DisplayAnswer ProbeDisplay(const std::function<void()>& meanwhile = {});

// Why no window can be shown, for a sentence: "there is no display (...)", "the display :99 did not answer".
std::string WhyNoWindow(const DisplayAnswer& answer);

} // namespace vantrel
