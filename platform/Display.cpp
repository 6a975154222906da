#include "Display.h"

#include "Bootstrap.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <xcb/xcb.h>

namespace vantrel {

namespace {

using Clock = std::chrono::steady_clock;

// How long one display may take to answer. A display that is there answers in milliseconds, also over ssh; one that
// accepts and never answers (a stale X forwarding) must not hold up the program for longer than a user waits.
constexpr std::chrono::milliseconds AnswerLimit{2000};

// The longest accessibility bus address read from the X server; D-Bus addresses are a path and a guid.
constexpr std::uint32_t MaxBusAddress = 1024;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string{} : std::string(value);
}

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(left, 0));
}

template <typename Function> Function Entry(void* library, const char* name) {
    return reinterpret_cast<Function>(::dlsym(library, name));
}

// What a connected X server says of the accessibility bus: the AT_SPI_BUS property of the first screen's root
// window, which the desktop's accessibility service sets.
std::string AccessibilityBusOf(void* library, xcb_connection_t* connection) {
    const auto setup = Entry<decltype(&xcb_get_setup)>(library, "xcb_get_setup");
    const auto roots = Entry<decltype(&xcb_setup_roots_iterator)>(library, "xcb_setup_roots_iterator");
    const auto internAtom = Entry<decltype(&xcb_intern_atom)>(library, "xcb_intern_atom");
    const auto atomReply = Entry<decltype(&xcb_intern_atom_reply)>(library, "xcb_intern_atom_reply");
    const auto getProperty = Entry<decltype(&xcb_get_property)>(library, "xcb_get_property");
    const auto propertyReply = Entry<decltype(&xcb_get_property_reply)>(library, "xcb_get_property_reply");
    const auto value = Entry<decltype(&xcb_get_property_value)>(library, "xcb_get_property_value");
    const auto length = Entry<decltype(&xcb_get_property_value_length)>(library, "xcb_get_property_value_length");
    if (setup == nullptr || roots == nullptr || internAtom == nullptr || atomReply == nullptr ||
        getProperty == nullptr || propertyReply == nullptr || value == nullptr || length == nullptr) {
        return {};
    }
    constexpr std::string_view Name = "AT_SPI_BUS";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        atomReply(connection, internAtom(connection, 1, Name.size(), Name.data()), nullptr), &std::free);
    const xcb_screen_iterator_t screen = roots(setup(connection));
    if (!atom || atom->atom == XCB_ATOM_NONE || screen.rem == 0) {
        return {};
    }
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        propertyReply(connection,
                      getProperty(connection, 0, screen.data->root, atom->atom, XCB_ATOM_STRING, 0, MaxBusAddress / 4),
                      nullptr),
        &std::free);
    if (!property || property->format != 8) {
        return {};
    }
    return {static_cast<const char*>(value(property.get())), static_cast<std::size_t>(length(property.get()))};
}

// The child's answer: whether the server accepted the connection, the connection's descriptor, and what it said of
// the accessibility bus.
struct XAnswer {
    int connection = -1;
    std::string accessibilityBus;
};

XAnswer AskXServer(void* library, const std::string& display) {
    const auto connect = Entry<decltype(&xcb_connect)>(library, "xcb_connect");
    const auto hasError = Entry<decltype(&xcb_connection_has_error)>(library, "xcb_connection_has_error");
    const auto descriptor = Entry<decltype(&xcb_get_file_descriptor)>(library, "xcb_get_file_descriptor");
    if (connect == nullptr || hasError == nullptr || descriptor == nullptr) {
        return {};
    }
    xcb_connection_t* connection = connect(display.c_str(), nullptr);
    if (hasError(connection) != 0) {
        return {};
    }
    return {descriptor(connection), AccessibilityBusOf(library, connection)};
}

// Sends the child's answer in one message: a byte that says whether the server accepted us, then the accessibility
// bus's address, with the accepted connection's descriptor alongside.
void SendAnswer(int channel, const XAnswer& answer) {
    char accepted = answer.connection >= 0 ? 1 : 0;
    iovec parts[2] = {{&accepted, 1},
                      {const_cast<char*>(answer.accessibilityBus.data()), answer.accessibilityBus.size()}};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    if (answer.connection >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &answer.connection, sizeof(int));
    }
    [[maybe_unused]] const ssize_t sent = ::sendmsg(channel, &message, MSG_NOSIGNAL);
}

// The answer the child sent; its connection is -1 when the server did not accept it.
XAnswer ReceiveAnswer(int channel) {
    char bytes[1 + MaxBusAddress];
    iovec all{bytes, sizeof bytes};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &all;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(channel, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got < 1) {
        return {};
    }
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    XAnswer answer;
    if (header != nullptr && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
        std::memcpy(&answer.connection, CMSG_DATA(header), sizeof(int));
    }
    if (bytes[0] != 1) {
        if (answer.connection >= 0) {
            ::close(answer.connection);
        }
        return {};
    }
    answer.accessibilityBus.assign(bytes + 1, static_cast<std::size_t>(got - 1));
    return answer;
}

// An X server whose last client leaves resets itself (Xvfb, a server started for this program alone), and refuses
// connections meanwhile: Qt, connecting right after the check, would be refused and abort the program. So the
// check's connection stays open in this process until it ends.
void KeepOpen(int connection) {
    static int kept = -1;
    if (kept >= 0) {
        ::close(kept);
    }
    kept = connection;
}

// libxcb connects, authenticates and reads the server's setup exactly as Qt's xcb platform will, but waits for the
// reply without a limit. So it runs in a child that is killed at the deadline; the child answers with one message and
// the connection it made.
// libxcb is opened only here, when a display must be asked: linked into the program, it and the libraries it pulls
// in were loaded on every start, also by the command-line runs that never ask, which paid for them for nothing
// (bench/cli-launch/README.md has the cost). It is opened before the child is made, so that the child only
// connects, and Qt's xcb platform finds it loaded.
bool XServerAnswers(const std::string& display, std::function<void()>& meanwhile, DisplayAnswer& answer) {
    void* const library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    int channel[2] = {-1, -1};
    if (library == nullptr || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) {
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // A program killed during the check takes its helper along, which would otherwise wait on a silent display
        // for good; a parent already gone has missed the kernel's signal.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
            ::_exit(0);
        }
        ::close(channel[0]);
        SendAnswer(channel[1], AskXServer(library, display));
        ::_exit(0);
    }
    ::close(channel[1]);
    XAnswer received;
    if (child > 0) {
        const auto deadline = Clock::now() + AnswerLimit;
        if (meanwhile) {
            std::exchange(meanwhile, {})();
        }
        pollfd ready{channel[0], POLLIN, 0};
        int polled = 0;
        while ((polled = ::poll(&ready, 1, MillisecondsLeft(deadline))) < 0 && errno == EINTR) {
        }
        if (polled == 1) {
            received = ReceiveAnswer(channel[0]);
        }
        ::kill(child, SIGKILL);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(channel[0]);
    if (received.connection < 0) {
        return false;
    }
    KeepOpen(received.connection);
    answer.accessibilityBus = std::move(received.accessibilityBus);
    return true;
}

// Connects without waiting past the deadline: a listening socket whose queue is full refuses at once (EAGAIN), and
// is asked again until the deadline.
int ConnectBefore(const sockaddr_un& address, Clock::time_point deadline) {
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return -1;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return fd;
        }
        const int error = errno;
        ::close(fd);
        if (error != EAGAIN || MillisecondsLeft(deadline) == 0) {
            return -1;
        }
        ::poll(nullptr, 0, std::min(50, MillisecondsLeft(deadline)));
    }
}

// A Wayland compositor answers every request; accepting the connection alone proves nothing, since the platform
// plugin's first round trip would then wait forever. So it is sent wl_display.sync, whose callback comes back at
// once, in the wire format of the protocol: object, size and opcode, then the new callback's id, in host order.
bool CompositorAnswers(int fd, Clock::time_point deadline) {
    constexpr std::uint32_t DisplayObject = 1;
    constexpr std::uint32_t SyncSize = 12;
    constexpr std::uint32_t SyncOpcode = 0;
    constexpr std::uint32_t CallbackObject = 2;
    const std::uint32_t sync[3] = {DisplayObject, SyncSize << 16U | SyncOpcode, CallbackObject};
    if (::send(fd, sync, sizeof sync, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof sync)) {
        return false;
    }
    pollfd ready{fd, POLLIN, 0};
    for (;;) {
        const int polled = ::poll(&ready, 1, MillisecondsLeft(deadline));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        char reply[8];
        return polled == 1 && ::recv(fd, reply, sizeof reply, MSG_DONTWAIT) > 0;
    }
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
    const auto deadline = Clock::now() + AnswerLimit;
    const int fd = ConnectBefore(address, deadline);
    if (fd < 0) {
        return false;
    }
    const bool answered = CompositorAnswers(fd, deadline);
    ::close(fd);
    return answered;
}

// The folders Qt looks for its platform plugins in: the one QT_QPA_PLATFORM_PLUGIN_PATH names, "platforms" in each
// of QT_PLUGIN_PATH's, and in Qt's own plugin folder, as it was installed when this program was built.
std::vector<std::string> PluginFolders() {
    std::vector<std::string> folders;
    if (const std::string named = Variable("QT_QPA_PLATFORM_PLUGIN_PATH"); !named.empty()) {
        folders.push_back(named);
    }
    const std::string paths = Variable("QT_PLUGIN_PATH");
    for (std::size_t start = 0; start < paths.size();) {
        const std::size_t end = std::min(paths.find(':', start), paths.size());
        if (end > start) {
            folders.push_back(paths.substr(start, end - start) + "/platforms");
        }
        start = end + 1;
    }
    folders.emplace_back(VANTREL_QT_PLUGIN_DIR "/platforms");
    return folders;
}

// Each platform plugin's file is named after its key, except the one Wayland plugin that has none of its own.
bool PluginInstalled(const std::string& platform) {
    const std::string file = platform == "wayland" ? "libqwayland-generic.so" : "libq" + platform + ".so";
    const std::vector<std::string> folders = PluginFolders();
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        struct stat info {};
        return ::stat((folder + "/" + file).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    });
}

// The platforms in the order Qt tries them: the list (platform/Bootstrap.h) is separated by ';'; each entry is a name,
// compared in lower case, and options after
// ':'. Empty entries and empty parts are skipped, as Qt skips them.
std::vector<std::string> Platforms() {
    const std::string list = bootstrap::QtPlatforms();
    std::vector<std::string> platforms;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        const std::string entry = list.substr(start, end - start);
        start = end + 1;
        const std::size_t nameStart = entry.find_first_not_of(':');
        if (nameStart == std::string::npos) {
            continue;
        }
        std::string name = entry.substr(nameStart, entry.find(':', nameStart) - nameStart);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        platforms.push_back(std::move(name));
    }
    return platforms;
}

void AddOnce(std::vector<std::string>& list, const std::string& entry) {
    if (std::find(list.begin(), list.end(), entry) == list.end()) {
        list.push_back(entry);
    }
}

DisplayAnswer AskDisplays(std::function<void()>& meanwhile) {
    DisplayAnswer answer;
    for (const std::string& platform : Platforms()) {
        const bool x = platform == "xcb";
        const bool wayland = platform.starts_with("wayland");
        const char* variable = x ? "DISPLAY" : "WAYLAND_DISPLAY";
        const std::string display = x || wayland ? Variable(variable) : std::string();
        // A display that is not named is the plainer reason, and the same on every machine.
        if ((x || wayland) && display.empty()) {
            AddOnce(answer.unset, variable);
            continue;
        }
        if (!PluginInstalled(platform)) {
            AddOnce(answer.noPlugin, platform);
            continue;
        }
        if (!x && !wayland) {
            answer.state = DisplayAnswer::State::Reachable;
            return answer;
        }
        if (std::find(answer.silent.begin(), answer.silent.end(), display) != answer.silent.end()) {
            continue;
        }
        if (x ? XServerAnswers(display, meanwhile, answer) : WaylandAnswers(display)) {
            answer.state = DisplayAnswer::State::Reachable;
            return answer;
        }
        answer.silent.push_back(display);
    }
    answer.state = answer.silent.empty() ? DisplayAnswer::State::Absent : DisplayAnswer::State::Silent;
    return answer;
}

} // namespace

DisplayAnswer ProbeDisplay(const std::function<void()>& meanwhile) {
    std::function<void()> pending = meanwhile;
    const DisplayAnswer answer = AskDisplays(pending);
    if (pending) {
        pending();
    }
    return answer;
}

std::string WhyNoWindow(const DisplayAnswer& answer) {
    if (!answer.silent.empty()) {
        return answer.silent.size() == 1
                   ? "the display " + answer.silent[0] + " did not answer"
                   : "the displays " + answer.silent[0] + " and " + answer.silent[1] + " did not answer";
    }
    std::vector<std::string> reasons;
    if (answer.unset.size() == 1) {
        reasons.push_back(answer.unset[0] + " is not set");
    } else if (!answer.unset.empty()) {
        reasons.emplace_back("neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    for (const std::string& platform : answer.noPlugin) {
        reasons.push_back("Qt has no " + platform + " platform plugin here");
    }
    std::string why = "there is no display";
    for (std::size_t i = 0; i < reasons.size(); ++i) {
        why += (i == 0 ? " (" : ", and ") + reasons[i];
    }
    return reasons.empty() ? why : why + ")";
}

} // namespace vantrel
