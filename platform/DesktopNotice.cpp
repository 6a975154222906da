#include "DesktopNotice.h"

#include "SessionBus.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel {

namespace {

using Clock = std::chrono::steady_clock;

// A bus that answered the check can still stop before the call, and libdbus's own steps (its Hello to the bus) wait
// up to 25 s: the whole notice runs in a child that is killed at this bound.
constexpr std::chrono::milliseconds NoticeLimit{3000};
constexpr int ReplyTimeoutMs = 2000;

constexpr const char* Service = "org.freedesktop.Notifications";
constexpr const char* ObjectPath = "/org/freedesktop/Notifications";
constexpr const char* Interface = "org.freedesktop.Notifications";

template <typename Function> Function Find(void* library, const char* name) {
    return reinterpret_cast<Function>(::dlsym(library, name));
}

// The libdbus functions the notice uses, looked up in the library opened at run time.
struct Dbus {
    explicit Dbus(void* library)
        : errorInit(Find<decltype(&dbus_error_init)>(library, "dbus_error_init"))
        , busGetPrivate(Find<decltype(&dbus_bus_get_private)>(library, "dbus_bus_get_private"))
        , newMethodCall(Find<decltype(&dbus_message_new_method_call)>(library, "dbus_message_new_method_call"))
        , iterInitAppend(Find<decltype(&dbus_message_iter_init_append)>(library, "dbus_message_iter_init_append"))
        , appendBasic(Find<decltype(&dbus_message_iter_append_basic)>(library, "dbus_message_iter_append_basic"))
        , openContainer(Find<decltype(&dbus_message_iter_open_container)>(library, "dbus_message_iter_open_container"))
        , closeContainer(
              Find<decltype(&dbus_message_iter_close_container)>(library, "dbus_message_iter_close_container"))
        , sendAndBlock(Find<decltype(&dbus_connection_send_with_reply_and_block)>(
              library, "dbus_connection_send_with_reply_and_block"))
        , iterInit(Find<decltype(&dbus_message_iter_init)>(library, "dbus_message_iter_init"))
        , argType(Find<decltype(&dbus_message_iter_get_arg_type)>(library, "dbus_message_iter_get_arg_type"))
        , recurse(Find<decltype(&dbus_message_iter_recurse)>(library, "dbus_message_iter_recurse"))
        , getBasic(Find<decltype(&dbus_message_iter_get_basic)>(library, "dbus_message_iter_get_basic"))
        , next(Find<decltype(&dbus_message_iter_next)>(library, "dbus_message_iter_next")) {}

    bool complete() const {
        return errorInit != nullptr && busGetPrivate != nullptr && newMethodCall != nullptr &&
               iterInitAppend != nullptr && appendBasic != nullptr && openContainer != nullptr &&
               closeContainer != nullptr && sendAndBlock != nullptr && iterInit != nullptr && argType != nullptr &&
               recurse != nullptr && getBasic != nullptr && next != nullptr;
    }

    decltype(&dbus_error_init) errorInit;
    decltype(&dbus_bus_get_private) busGetPrivate;
    decltype(&dbus_message_new_method_call) newMethodCall;
    decltype(&dbus_message_iter_init_append) iterInitAppend;
    decltype(&dbus_message_iter_append_basic) appendBasic;
    decltype(&dbus_message_iter_open_container) openContainer;
    decltype(&dbus_message_iter_close_container) closeContainer;
    decltype(&dbus_connection_send_with_reply_and_block) sendAndBlock;
    decltype(&dbus_message_iter_init) iterInit;
    decltype(&dbus_message_iter_get_arg_type) argType;
    decltype(&dbus_message_iter_recurse) recurse;
    decltype(&dbus_message_iter_get_basic) getBasic;
    decltype(&dbus_message_iter_next) next;
};

// Whether the server's GetCapabilities (as) lists "body-markup"; a server that does not answer is taken for one
// that shows the body as it is. Its error is its own: libdbus refuses a call whose error is already set, and a failed
// GetCapabilities would take the Notify after it down.
bool OffersBodyMarkup(const Dbus& dbus, DBusConnection* bus) {
    DBusError error;
    dbus.errorInit(&error);
    DBusMessage* const ask = dbus.newMethodCall(Service, ObjectPath, Interface, "GetCapabilities");
    DBusMessage* const reply = ask == nullptr ? nullptr : dbus.sendAndBlock(bus, ask, ReplyTimeoutMs, &error);
    DBusMessageIter arguments;
    if (reply == nullptr || !dbus.iterInit(reply, &arguments) || dbus.argType(&arguments) != DBUS_TYPE_ARRAY) {
        return false;
    }
    DBusMessageIter capabilities;
    for (dbus.recurse(&arguments, &capabilities); dbus.argType(&capabilities) == DBUS_TYPE_STRING;
         dbus.next(&capabilities)) {
        const char* capability = nullptr;
        dbus.getBasic(&capabilities, &capability);
        if (std::strcmp(capability, "body-markup") == 0) {
            return true;
        }
    }
    return false;
}

// A server that shows markup in bodies reads "<" and "&" in a file name as markup; escaped as Qt's toHtmlEscaped
// does in the window's notices, and "'" as well.
std::string MarkupEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Appends one hint, a string or a byte, to the hints being built.
template <typename Value>
bool AppendHint(const Dbus& dbus, DBusMessageIter& hints, const char* key, int type, const Value& value) {
    const char signature[2] = {static_cast<char>(type), '\0'};
    DBusMessageIter entry;
    DBusMessageIter variant;
    return dbus.openContainer(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
           dbus.appendBasic(&entry, DBUS_TYPE_STRING, &key) &&
           dbus.openContainer(&entry, DBUS_TYPE_VARIANT, signature, &variant) &&
           dbus.appendBasic(&variant, type, &value) && dbus.closeContainer(&entry, &variant) &&
           dbus.closeContainer(&hints, &entry);
}

bool AppendHints(const Dbus& dbus, DBusMessageIter& hints, NoticeKind kind) {
    const char* const entry = NoticeDesktopEntry;
    const char* const category = NoticeCategory(kind);
    const unsigned char urgency = NoticeUrgency(kind);
    return AppendHint(dbus, hints, "desktop-entry", DBUS_TYPE_STRING, entry) &&
           (*category == '\0' || AppendHint(dbus, hints, "category", DBUS_TYPE_STRING, category)) &&
           AppendHint(dbus, hints, "urgency", DBUS_TYPE_BYTE, urgency);
}

// Notify(app_name s, replaces_id u, app_icon s, summary s, body s, actions as, hints a{sv}, expire_timeout i), sent
// from the child, which ends right after: what it leaves allocated goes with it.
bool SendNotify(const std::string& summary, const std::string& body, NoticeKind kind) {
    void* const library = ::dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    const Dbus dbus(library);
    if (!dbus.complete()) {
        return false;
    }
    DBusError error;
    dbus.errorInit(&error);
    DBusConnection* const bus = dbus.busGetPrivate(DBUS_BUS_SESSION, &error);
    DBusMessage* const notify = dbus.newMethodCall(Service, ObjectPath, Interface, "Notify");
    if (bus == nullptr || notify == nullptr) {
        return false;
    }
    // The summary is always plain text in the notification protocol, whatever the server offers.
    const std::string shownBody = OffersBodyMarkup(dbus, bus) ? MarkupEscaped(body) : body;
    const char* const texts[] = {"Vantrel", NoticeDesktopEntry, summary.c_str(), shownBody.c_str()};
    const dbus_uint32_t replaces = 0;
    const dbus_int32_t expires = -1;
    DBusMessageIter arguments;
    DBusMessageIter actions;
    DBusMessageIter hints;
    dbus.iterInitAppend(notify, &arguments);
    const bool built =
        dbus.appendBasic(&arguments, DBUS_TYPE_STRING, &texts[0]) &&
        dbus.appendBasic(&arguments, DBUS_TYPE_UINT32, &replaces) &&
        dbus.appendBasic(&arguments, DBUS_TYPE_STRING, &texts[1]) &&
        dbus.appendBasic(&arguments, DBUS_TYPE_STRING, &texts[2]) &&
        dbus.appendBasic(&arguments, DBUS_TYPE_STRING, &texts[3]) &&
        dbus.openContainer(&arguments, DBUS_TYPE_ARRAY, "s", &actions) && dbus.closeContainer(&arguments, &actions) &&
        dbus.openContainer(&arguments, DBUS_TYPE_ARRAY, "{sv}", &hints) && AppendHints(dbus, hints, kind) &&
        dbus.closeContainer(&arguments, &hints) && dbus.appendBasic(&arguments, DBUS_TYPE_INT32, &expires);
    return built && dbus.sendAndBlock(bus, notify, ReplyTimeoutMs, &error) != nullptr;
}

} // namespace

const char* NoticeCategory(NoticeKind kind) {
    switch (kind) {
    case NoticeKind::Ready:
        return "transfer.complete";
    case NoticeKind::Failed:
        return "transfer.error";
    case NoticeKind::Plain:
        break;
    }
    return "";
}

unsigned char NoticeUrgency(NoticeKind kind) {
    return kind == NoticeKind::Failed ? 2 : 1;
}

void NotifyDesktop(const std::string& summary, const std::string& body, NoticeKind kind) {
    // Asked first: with no bus named, libdbus would start one of its own that outlives us.
    if (!SessionBusAnswers()) {
        return;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
            ::_exit(1);
        }
        ::_exit(SendNotify(summary, body, kind) ? 0 : 1);
    }
    if (child < 0) {
        return;
    }
    const auto deadline = Clock::now() + NoticeLimit;
    for (;;) {
        const pid_t ended = ::waitpid(child, nullptr, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR)) {
            return;
        }
        if (Clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
            return;
        }
        ::poll(nullptr, 0, 10);
    }
}

} // namespace vantrel
