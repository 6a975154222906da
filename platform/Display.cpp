#include "Display.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace vantrel {

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string{} : std::string(value);
}

// libxcb is opened only here, when a display must be asked: linked into the program, it and the four libraries it
// pulls in were loaded on every start, also by the command-line runs that never ask, adding 11% to the
// instructions of such a run (0.5 million of 4.6).
bool XServerAnswers(const std::string& display) {
    void* library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    const auto connect = reinterpret_cast<decltype(&xcb_connect)>(::dlsym(library, "xcb_connect"));
    const auto hasError =
        reinterpret_cast<decltype(&xcb_connection_has_error)>(::dlsym(library, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<decltype(&xcb_disconnect)>(::dlsym(library, "xcb_disconnect"));
    bool answered = false;
    if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
        xcb_connection_t* connection = connect(display.c_str(), nullptr);
        answered = hasError(connection) == 0;
        disconnect(connection);
    }
    ::dlclose(library);
    return answered;
}

bool WaylandAnswers(const std::string& display) {
    std::string path = display;
    if (path.front() != '/') {
        const std::string runtime = Variable("XDG_RUNTIME_DIR");
        if (runtime.empty()) {
            return false;
        }
        path = runtime + "/" + display;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}

// Qt's list: "xcb;wayland", each entry optionally followed by ":options".
std::vector<std::string> Platforms() {
    std::string list = Variable("QT_QPA_PLATFORM");
    if (list.empty()) {
        list = "xcb;wayland";
    }
    std::vector<std::string> platforms;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        const std::string entry = list.substr(start, end - start);
        platforms.push_back(entry.substr(0, entry.find(':')));
        start = end + 1;
    }
    return platforms;
}

} // namespace

DisplayAnswer ProbeDisplay() {
    DisplayAnswer answer;
    for (const std::string& platform : Platforms()) {
        const bool x = platform == "xcb";
        const bool wayland = platform.rfind("wayland", 0) == 0;
        if (!x && !wayland) {
            answer.state = DisplayAnswer::State::Reachable;
            return answer;
        }
        const char* variable = x ? "DISPLAY" : "WAYLAND_DISPLAY";
        const std::string display = Variable(variable);
        if (display.empty()) {
            if (std::find(answer.unset.begin(), answer.unset.end(), variable) == answer.unset.end()) {
                answer.unset.emplace_back(variable);
            }
            continue;
        }
        if (std::find(answer.silent.begin(), answer.silent.end(), display) != answer.silent.end()) {
            continue;
        }
        if (x ? XServerAnswers(display) : WaylandAnswers(display)) {
            answer.state = DisplayAnswer::State::Reachable;
            return answer;
        }
        answer.silent.push_back(display);
    }
    answer.state = answer.silent.empty() ? DisplayAnswer::State::Absent : DisplayAnswer::State::Silent;
    return answer;
}

std::string WhyNoWindow(const DisplayAnswer& answer) {
    if (answer.silent.empty()) {
        return answer.unset.size() == 1 ? "there is no display (" + answer.unset[0] + " is not set)"
                                        : "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    return answer.silent.size() == 1
               ? "the display " + answer.silent[0] + " did not answer"
               : "the displays " + answer.silent[0] + " and " + answer.silent[1] + " did not answer";
}

} // namespace vantrel
