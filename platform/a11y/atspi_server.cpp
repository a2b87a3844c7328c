// AT-SPI on the accessibility bus: Accessible, Application, Component and Action answered from
// the toolkit's tree, and the events that tell a screen reader what changed.
#include "platform/a11y/atspi_server.h"

#include "platform/backend/display.h"
#include "platform/toolkit/layout.h"
#include "platform/toolkit/window.h"

#include <algorithm>
#include <cstring>
#include <span>

using namespace a11y;

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kEventObject = "org.a11y.atspi.Event.Object";
constexpr const char* kEventWindow = "org.a11y.atspi.Event.Window";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";
constexpr const char* kCache = "org.a11y.atspi.Cache";

constexpr const char* kActionName = "click";
constexpr const char* kActionDescription = "Clicks the button";

// Where extents are measured from: AT-SPI's coordinate types.
constexpr uint32_t kScreenCoordinates = 0;
constexpr uint32_t kParentCoordinates = 2;

// AT-SPI's layers: widgets inside windows, and the windows themselves.
constexpr uint32_t kLayerWidget = 3;
constexpr uint32_t kLayerWindow = 7;

}  // namespace

AtspiServer::AtspiServer(std::unique_ptr<BusConnection> connection)
    : bus(std::move(connection)), dbus(bus->library()), busName(bus->uniqueName()) {
    serve(bus->get());

    DBusMessage* embed = dbus.dbus_message_new_method_call("org.a11y.atspi.Registry", Paths::kRoot,
                                                           "org.a11y.atspi.Socket", "Embed");
    {
        MessageWriter out(dbus, embed);
        out.reference(busName, Paths::kRoot);
    }
    if (dbus.dbus_connection_send_with_reply(bus->get(), embed, &embedding, DBUS_TIMEOUT_INFINITE) &&
        embedding)
        dbus.dbus_pending_call_set_notify(embedding, embedded, this, nullptr);
    dbus.dbus_message_unref(embed);
    for (WindowObject* window : allWindowObjects())
        if (window->openWindow()) {
            openOrder.push_back(window);
            rememberNames(window);
        }
}

// A registry that has not answered yet (one being started) would otherwise keep the connection,
// and call back into a server that is gone.
AtspiServer::~AtspiServer() {
    if (!embedding) return;
    dbus.dbus_pending_call_cancel(embedding);
    dbus.dbus_pending_call_unref(embedding);
}

// The tree's paths answered on the connection: the bus, or a client's own.
void AtspiServer::serve(DBusConnection* connection) {
    static const DBusObjectPathVTable table{nullptr, handleMessage, nullptr, nullptr, nullptr, nullptr};
    dbus.dbus_connection_register_fallback(connection, "/org/a11y/atspi/accessible", &table, this);
    dbus.dbus_connection_register_fallback(connection, kCachePath, &table, this);
}

// At most kMaxDirectClients at once: when full, a newcomer takes the place of the oldest that
// has not authenticated yet, or is turned away (the bus still serves it).
void AtspiServer::accept(std::unique_ptr<BusConnection> client) {
    std::erase_if(clients, [](const std::unique_ptr<BusConnection>& c) { return c->lost(); });
    if (clients.size() >= kMaxDirectClients) {
        auto silent =
            std::find_if(clients.begin(), clients.end(),
                         [](const std::unique_ptr<BusConnection>& c) { return !c->authenticated(); });
        if (silent == clients.end()) return;
        clients.erase(silent);
    }
    serve(client->get());
    clients.push_back(std::move(client));
}

// Where a client may talk to the application without the bus in between; empty when no socket
// can be had, and the client stays on the bus.
const std::string& AtspiServer::peerAddress() {
    static const std::string none;
    if (!peers)
        peers = PeerServer::listen(dbus, [this](std::unique_ptr<BusConnection> c) { accept(std::move(c)); });
    return peers ? peers->address() : none;
}

// The registry answers with the desktop, the application's parent.
void AtspiServer::embedded(DBusPendingCall* call, void* self) {
    auto* server = static_cast<AtspiServer*>(self);
    const DBusLibrary& dbus = server->dbus;
    DBusMessage* reply = dbus.dbus_pending_call_steal_reply(call);
    dbus.dbus_pending_call_unref(call);
    server->embedding = nullptr;
    if (!reply) return;
    // Only a reference, from a bus client (the registry, or whoever holds its name), is read.
    const char* signature = dbus.dbus_message_get_signature(reply);
    const char* sender = dbus.dbus_message_get_sender(reply);
    if (dbus.dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN && signature &&
        std::strcmp(signature, "(so)") == 0 && sender && sender[0] == ':') {
        MessageReader in(dbus, reply);
        MessageReader pair(in);
        std::string desktopBus = pair.string();
        std::string desktopPath = pair.string();
        if (!pair.failed()) {
            server->desktopBus = desktopBus;
            server->desktopPath = desktopPath;
        }
    }
    dbus.dbus_message_unref(reply);
    // Windows that opened before the application was known: the one in front is the active
    // window, where a screen reader's attention goes.
    if (WindowObject* active = static_cast<WindowObject*>(server->activeFrame()))
        server->emitActivation(active, true);
}

DBusHandlerResult AtspiServer::handleMessage(DBusConnection* connection, DBusMessage* message, void* self) {
    return static_cast<AtspiServer*>(self)->handle(connection, message);
}

// Answers go back on the connection the question came on. Every call gets an answer: its reply,
// or an error when the path, interface, member or arguments are not ones served.
DBusHandlerResult AtspiServer::handle(DBusConnection* connection, DBusMessage* message) {
    if (dbus.dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    DBusMessage* reply =
        answer(message, dbus.dbus_message_get_path(message), dbus.dbus_message_get_interface(message),
               dbus.dbus_message_get_member(message));
    if (!reply) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    dbus.dbus_connection_send(connection, reply, nullptr);
    dbus.dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

std::vector<std::string> AtspiServer::interfacesOf(Node node) const {
    std::vector<std::string> names{kAccessible};
    if (isApplication(node)) {
        names.push_back(kApplication);
        return names;
    }
    names.push_back(kComponent);
    if (clickable(node)) names.push_back(kAction);
    return names;
}

void AtspiServer::writeReference(MessageWriter& out, Node node) {
    out.reference(busName, paths.pathOf(node));
}

void AtspiServer::writeNullReference(MessageWriter& out) { out.reference("", kNullPath); }

Node AtspiServer::activeFrame() const { return openOrder.empty() || away ? nullptr : openOrder.back(); }

Rect AtspiServer::extents(Node node, uint32_t coordinates) {
    Rect box = boxInWindow(node);
    if (coordinates == kParentCoordinates) {
        const Rect outer = boxInWindow(parentOf(node));
        if (asGadget(node)) box.x -= outer.x, box.y -= outer.y;
        return box;
    }
    // Where the display keeps a window's place to itself, extents stay relative to the window.
    auto* frame = dynamic_cast<WindowObject*>(frameOf(node));
    int x = 0;
    int y = 0;
    if (coordinates == kScreenCoordinates && frame && frame->openWindow() && display() &&
        display()->windowOrigin(frame->openWindow()->display, &x, &y))
        box.x += x, box.y += y;
    return box;
}

bool AtspiServer::writeProperty(MessageWriter& out, Node node, const std::string& interface,
                                const std::string& property) {
    auto string = [&](const std::string& value) {
        MessageWriter v(out, DBUS_TYPE_VARIANT, "s");
        v.string(value);
    };
    auto int32 = [&](int32_t value) {
        MessageWriter v(out, DBUS_TYPE_VARIANT, "i");
        v.int32(value);
    };
    if (interface == kAccessible) {
        if (property == "Name") {
            const std::string name = nameOf(node);
            spokenNames[node] = name;
            string(name);
        } else if (property == "Description") {
            string(descriptionOf(node));
        } else if (property == "HelpText" || property == "AccessibleId") {
            string("");
        } else if (property == "Locale") {
            string("C");
        } else if (property == "ChildCount") {
            int32(static_cast<int32_t>(childrenOf(node).size()));
        } else if (property == "Parent") {
            MessageWriter v(out, DBUS_TYPE_VARIANT, "(so)");
            if (isApplication(node))
                v.reference(desktopBus, desktopPath);
            else
                writeReference(v, parentOf(node));
        } else {
            return false;
        }
        return true;
    }
    if (interface == kApplication && isApplication(node)) {
        if (property == "ToolkitName")
            string(kApplicationName);
        else if (property == "Version")
            string("1.1");
        else if (property == "AtspiVersion")
            string("2.1");
        else if (property == "Id")
            int32(applicationId);
        else
            return false;
        return true;
    }
    if (interface == kAction && clickable(node) && property == "NActions") {
        int32(1);
        return true;
    }
    return false;
}

// One table per interface. A call is answered only when its arguments' signature is exactly the
// member's: a handler reads arguments that are known to be there and of their types, and a wrong
// call does nothing at all. A handler returns null, or the name of the error to answer with.
struct AtspiServer::Methods {
    using Handler = const char* (*)(AtspiServer& server, Node node, MessageReader& in, MessageWriter& out);
    struct Method {
        const char* member;
        const char* signature;
        Handler handle;
    };
    struct Interface {
        const char* name;
        std::span<const Method> methods;
    };

    static void states(MessageWriter& out, uint64_t bits) {
        MessageWriter halves(out, DBUS_TYPE_ARRAY, "u");
        halves.uint32(static_cast<uint32_t>(bits));
        halves.uint32(static_cast<uint32_t>(bits >> 32));
    }
    static const char* none(AtspiServer&, Node, MessageReader&, MessageWriter& out) {
        out.boolean(false);
        return nullptr;
    }
    static const char* roleName(AtspiServer&, Node node, MessageReader&, MessageWriter& out) {
        out.string(a11y::roleName(roleOf(node)));
        return nullptr;
    }
    static const char* position(AtspiServer& s, Node node, MessageReader& in, MessageWriter& out) {
        const Rect box = s.extents(node, in.uint32());
        out.int32(box.x), out.int32(box.y);
        return nullptr;
    }
    static const char* actionText(Node, MessageReader& in, MessageWriter& out, const char* first) {
        out.string(in.int32() == 0 ? first : "");
        return nullptr;
    }

    static constexpr Method accessible[] = {
        {"GetChildAtIndex", "i",
         [](AtspiServer& s, Node node, MessageReader& in, MessageWriter& out) -> const char* {
             const int32_t index = in.int32();
             const std::vector<Node> children = childrenOf(node);
             if (index >= 0 && static_cast<size_t>(index) < children.size())
                 s.writeReference(out, children[static_cast<size_t>(index)]);
             else
                 s.writeNullReference(out);
             return nullptr;
         }},
        {"GetChildren", "",
         [](AtspiServer& s, Node node, MessageReader&, MessageWriter& out) -> const char* {
             MessageWriter list(out, DBUS_TYPE_ARRAY, "(so)");
             for (Node child : childrenOf(node)) s.writeReference(list, child);
             return nullptr;
         }},
        {"GetIndexInParent", "",
         [](AtspiServer&, Node node, MessageReader&, MessageWriter& out) -> const char* {
             out.int32(indexInParent(node));
             return nullptr;
         }},
        {"GetRelationSet", "",
         [](AtspiServer& s, Node node, MessageReader&, MessageWriter& out) -> const char* {
             s.writeRelations(out, node);
             return nullptr;
         }},
        {"GetRole", "",
         [](AtspiServer&, Node node, MessageReader&, MessageWriter& out) -> const char* {
             out.uint32(roleOf(node));
             return nullptr;
         }},
        {"GetRoleName", "", roleName},
        {"GetLocalizedRoleName", "", roleName},
        {"GetState", "",
         [](AtspiServer& s, Node node, MessageReader&, MessageWriter& out) -> const char* {
             states(out, statesOf(node, s.activeFrame(), s.focused));
             return nullptr;
         }},
        {"GetAttributes", "",
         [](AtspiServer&, Node, MessageReader&, MessageWriter& out) -> const char* {
             MessageWriter map(out, DBUS_TYPE_ARRAY, "{ss}");
             MessageWriter entry(map, DBUS_TYPE_DICT_ENTRY, nullptr);
             entry.string("toolkit");
             entry.string(kApplicationName);
             return nullptr;
         }},
        {"GetApplication", "",
         [](AtspiServer& s, Node, MessageReader&, MessageWriter& out) -> const char* {
             s.writeReference(out, nullptr);
             return nullptr;
         }},
        {"GetInterfaces", "",
         [](AtspiServer& s, Node node, MessageReader&, MessageWriter& out) -> const char* {
             MessageWriter list(out, DBUS_TYPE_ARRAY, "s");
             for (const std::string& name : s.interfacesOf(node)) list.string(name);
             return nullptr;
         }},
    };

    static constexpr Method application[] = {
        {"GetLocale", "u",
         [](AtspiServer&, Node, MessageReader&, MessageWriter& out) -> const char* {
             out.string("C");
             return nullptr;
         }},
        {"GetApplicationBusAddress", "",
         [](AtspiServer& s, Node, MessageReader&, MessageWriter& out) -> const char* {
             out.string(s.peerAddress());
             return nullptr;
         }},
    };

    static constexpr Method component[] = {
        {"GetExtents", "u",
         [](AtspiServer& s, Node node, MessageReader& in, MessageWriter& out) -> const char* {
             const Rect box = s.extents(node, in.uint32());
             MessageWriter rect(out, DBUS_TYPE_STRUCT, nullptr);
             rect.int32(box.x), rect.int32(box.y), rect.int32(box.w), rect.int32(box.h);
             return nullptr;
         }},
        {"GetPosition", "u", position},
        {"GetSize", "",
         [](AtspiServer&, Node node, MessageReader&, MessageWriter& out) -> const char* {
             const Rect box = boxInWindow(node);
             out.int32(box.w), out.int32(box.h);
             return nullptr;
         }},
        {"Contains", "iiu",
         [](AtspiServer& s, Node node, MessageReader& in, MessageWriter& out) -> const char* {
             const int32_t x = in.int32();
             const int32_t y = in.int32();
             out.boolean(s.extents(node, in.uint32()).contains(x, y));
             return nullptr;
         }},
        {"GetAccessibleAtPoint", "iiu",
         [](AtspiServer& s, Node node, MessageReader& in, MessageWriter& out) -> const char* {
             const int32_t x = in.int32();
             const int32_t y = in.int32();
             const uint32_t coordinates = in.uint32();
             Node found = nullptr;
             for (Node child : childrenOf(node))
                 if (s.extents(child, coordinates).contains(x, y)) found = child;
             if (found)
                 s.writeReference(out, found);
             else
                 s.writeNullReference(out);
             return nullptr;
         }},
        {"GetLayer", "",
         [](AtspiServer&, Node node, MessageReader&, MessageWriter& out) -> const char* {
             out.uint32(isFrame(node) ? kLayerWindow : kLayerWidget);
             return nullptr;
         }},
        {"GetAlpha", "",
         [](AtspiServer&, Node, MessageReader&, MessageWriter& out) -> const char* {
             out.real(1.0);
             return nullptr;
         }},
        // Nothing on the screen moves or scrolls at a screen reader's word.
        {"GrabFocus", "", none},
        {"ScrollTo", "u", none},
        {"ScrollToPoint", "uii", none},
        {"SetExtents", "iiiiu", none},
        {"SetPosition", "iiu", none},
        {"SetSize", "ii", none},
    };

    static constexpr Method action[] = {
        {"GetActions", "",
         [](AtspiServer&, Node, MessageReader&, MessageWriter& out) -> const char* {
             MessageWriter list(out, DBUS_TYPE_ARRAY, "(sss)");
             MessageWriter one(list, DBUS_TYPE_STRUCT, nullptr);
             one.string(kActionName), one.string(kActionDescription), one.string("");
             return nullptr;
         }},
        {"DoAction", "i",
         [](AtspiServer& s, Node node, MessageReader& in, MessageWriter& out) -> const char* {
             // Exactly what a click of the pointer does: the program hears of the release.
             const bool clicked = in.int32() == 0 && activateGadget(node);
             out.boolean(clicked);
             if (clicked) s.focus(node);
             return nullptr;
         }},
        {"GetName", "i",
         [](AtspiServer&, Node node, MessageReader& in, MessageWriter& out) {
             return actionText(node, in, out, kActionName);
         }},
        {"GetLocalizedName", "i",
         [](AtspiServer&, Node node, MessageReader& in, MessageWriter& out) {
             return actionText(node, in, out, kActionName);
         }},
        {"GetDescription", "i",
         [](AtspiServer&, Node node, MessageReader& in, MessageWriter& out) {
             return actionText(node, in, out, kActionDescription);
         }},
        {"GetKeyBinding", "i",
         [](AtspiServer&, Node node, MessageReader& in, MessageWriter& out) {
             return actionText(node, in, out, "");
         }},
    };

    static constexpr Method properties[] = {
        {"Get", "ss",
         [](AtspiServer& s, Node node, MessageReader& in, MessageWriter& out) -> const char* {
             const std::string interface = in.string();
             const std::string property = in.string();
             return s.writeProperty(out, node, interface, property) ? nullptr : DBUS_ERROR_UNKNOWN_PROPERTY;
         }},
        {"GetAll", "s",
         [](AtspiServer& s, Node node, MessageReader& in, MessageWriter& out) -> const char* {
             static const std::map<std::string, std::vector<const char*>> names{
                 {kAccessible,
                  {"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "HelpText"}},
                 {kApplication, {"ToolkitName", "Version", "AtspiVersion", "Id"}},
                 {kAction, {"NActions"}},
             };
             const std::string interface = in.string();
             MessageWriter map(out, DBUS_TYPE_ARRAY, "{sv}");
             const std::vector<std::string> served = s.interfacesOf(node);
             auto listed = names.find(interface);
             if (listed != names.end() && std::find(served.begin(), served.end(), interface) != served.end())
                 for (const char* property : listed->second) {
                     MessageWriter entry(map, DBUS_TYPE_DICT_ENTRY, nullptr);
                     entry.string(property);
                     s.writeProperty(entry, node, interface, property);
                 }
             return nullptr;
         }},
        // The registry numbers the applications it knows; nothing else may be set.
        {"Set", "ssv",
         [](AtspiServer& s, Node node, MessageReader& in, MessageWriter&) -> const char* {
             const std::string interface = in.string();
             const std::string property = in.string();
             if (interface != kApplication || property != "Id" || !isApplication(node))
                 return DBUS_ERROR_PROPERTY_READ_ONLY;
             MessageReader value(in);
             const int32_t id = value.int32();
             if (value.failed()) return DBUS_ERROR_INVALID_ARGS;
             s.applicationId = id;
             return nullptr;
         }},
    };

    static constexpr Method cache[] = {
        {"GetItems", "",
         [](AtspiServer& s, Node, MessageReader&, MessageWriter& out) -> const char* {
             s.writeItems(out);
             return nullptr;
         }},
    };

    static constexpr Interface nodeInterfaces[] = {
        {kAccessible, accessible}, {kApplication, application}, {kComponent, component},
        {kAction, action},         {kProperties, properties},
    };
    static constexpr Interface cacheInterfaces[] = {{kCache, cache}};
};

// The node at the path, the interface and the member, checked in that order; then the arguments.
DBusMessage* AtspiServer::answer(DBusMessage* call, const char* path, const char* interface,
                                 const char* member) {
    auto error = [&](const char* name, const std::string& text) {
        return dbus.dbus_message_new_error(call, name, text.c_str());
    };
    Node node = nullptr;
    std::span<const Methods::Interface> interfaces = Methods::nodeInterfaces;
    if (path && std::strcmp(path, kCachePath) == 0)
        interfaces = Methods::cacheInterfaces;
    else if (!path || !paths.nodeAt(path, &node))
        return error(DBUS_ERROR_UNKNOWN_OBJECT, "no such object");
    if (!interface || !member)
        return error(DBUS_ERROR_UNKNOWN_METHOD, "an interface and a member are needed");
    const Methods::Interface* served = nullptr;
    for (const Methods::Interface& candidate : interfaces)
        if (std::strcmp(candidate.name, interface) == 0) served = &candidate;
    if (served && interfaces.data() == Methods::nodeInterfaces && std::strcmp(interface, kProperties) != 0) {
        const std::vector<std::string> ofNode = interfacesOf(node);
        if (std::find(ofNode.begin(), ofNode.end(), interface) == ofNode.end()) served = nullptr;
    }
    // A node that lacks the interface (a label's Action) has none of its members.
    if (!served) return error(DBUS_ERROR_UNKNOWN_METHOD, std::string("no ") + interface + " here");
    const Methods::Method* method = nullptr;
    for (const Methods::Method& candidate : served->methods)
        if (std::strcmp(candidate.member, member) == 0) method = &candidate;
    if (!method)
        return error(DBUS_ERROR_UNKNOWN_METHOD, std::string("no member ") + member + " in " + interface);
    const char* signature = dbus.dbus_message_get_signature(call);
    if (!signature || std::strcmp(signature, method->signature) != 0)
        return error(DBUS_ERROR_INVALID_ARGS, std::string(member) + " takes (" + method->signature +
                                                  "), not (" + (signature ? signature : "") + ")");
    DBusMessage* reply = dbus.dbus_message_new_method_return(call);
    if (!reply) return nullptr;
    const char* refused = nullptr;
    {
        MessageReader in(dbus, call);
        MessageWriter out(dbus, reply);
        refused = method->handle(*this, node, in, out);
    }
    if (!refused) return reply;
    dbus.dbus_message_unref(reply);
    return error(refused, std::string(member) + " refused");
}

// Every shown node with what a screen reader asks of each, in one answer: a client that walks
// the tree then needs few calls more.
void AtspiServer::writeItems(MessageWriter& out) {
    MessageWriter items(out, DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)");
    std::vector<Node> pending{nullptr};
    while (!pending.empty()) {
        Node node = pending.back();
        pending.pop_back();
        const std::vector<Node> children = childrenOf(node);
        pending.insert(pending.end(), children.rbegin(), children.rend());
        MessageWriter item(items, DBUS_TYPE_STRUCT, nullptr);
        writeReference(item, node);
        writeReference(item, nullptr);
        if (isApplication(node))
            item.reference(desktopBus, desktopPath);
        else
            writeReference(item, parentOf(node));
        item.int32(indexInParent(node));
        item.int32(static_cast<int32_t>(children.size()));
        {
            MessageWriter names(item, DBUS_TYPE_ARRAY, "s");
            for (const std::string& name : interfacesOf(node)) names.string(name);
        }
        const std::string name = nameOf(node);
        spokenNames[node] = name;
        item.string(name);
        item.uint32(roleOf(node));
        item.string(descriptionOf(node));
        Methods::states(item, statesOf(node, activeFrame(), focused));
    }
}

template <typename Fill>
void AtspiServer::emit(Node node, const char* interface, const char* member, const std::string& detail,
                       int32_t one, int32_t two, const char* valueSignature, Fill fill) {
    if (bus->lost()) return;
    DBusMessage* signal = dbus.dbus_message_new_signal(paths.pathOf(node).c_str(), interface, member);
    {
        MessageWriter out(dbus, signal);
        out.string(detail);
        out.int32(one);
        out.int32(two);
        {
            MessageWriter value(out, DBUS_TYPE_VARIANT, valueSignature);
            fill(value);
        }
        MessageWriter properties(out, DBUS_TYPE_ARRAY, "{sv}");
    }
    bus->send(signal);
}

void AtspiServer::rememberNames(Node node) {
    spokenNames[node] = nameOf(node);
    for (Node child : childrenOf(node)) rememberNames(child);
}

// The clicked button holds the screen reader's attention: the change of its name that the click
// brings (a mark placed) is then read out.
void AtspiServer::focus(Node node) {
    if (node == focused) return;
    if (focused)
        emit(focused, kEventObject, "StateChanged", "focused", 0, 0, "i",
             [](MessageWriter& v) { v.int32(0); });
    focused = node;
    emit(node, kEventObject, "StateChanged", "focused", 1, 0, "i", [](MessageWriter& v) { v.int32(0); });
}

void AtspiServer::emitActivation(WindowObject* window, bool active) {
    emit(window, kEventObject, "StateChanged", "active", active ? 1 : 0, 0, "i",
         [](MessageWriter& v) { v.int32(0); });
    emit(window, kEventWindow, active ? "Activate" : "Deactivate", "", 0, 0, "s",
         [&](MessageWriter& v) { v.string(window->title); });
}

void AtspiServer::windowOpened(WindowObject* window) {
    WindowObject* before = static_cast<WindowObject*>(activeFrame());
    std::erase(openOrder, window);
    openOrder.push_back(window);
    rememberNames(window);
    const int index = indexInParent(window);
    emit(nullptr, kEventObject, "ChildrenChanged", "add", index, 0, "(so)",
         [&](MessageWriter& v) { writeReference(v, window); });
    emit(window, kEventWindow, "Create", "", 0, 0, "s", [&](MessageWriter& v) { v.string(window->title); });
    emit(window, kEventObject, "StateChanged", "showing", 1, 0, "i", [](MessageWriter& v) { v.int32(0); });
    // A dialog's title and text, told before it is activated. A screen reader that handles the
    // click which opened it late may find the dialog active already and take it as its focus
    // without a word (Orca does); it does read a focus's name and description when they are
    // told, and it passes over those of a window it has not yet focused. The text may also have
    // changed while the dialog was closed, when nothing was told.
    if (window->dialog()) {
        emit(window, kEventObject, "PropertyChange", "accessible-name", 0, 0, "s",
             [&](MessageWriter& v) { v.string(nameOf(window)); });
        emit(window, kEventObject, "PropertyChange", "accessible-description", 0, 0, "s",
             [&](MessageWriter& v) { v.string(descriptionOf(window)); });
    }
    away = false;
    if (before && before != window) emitActivation(before, false);
    emitActivation(window, true);
    // A dialog takes the attention, so that it is read when it opens, whatever opened it.
    if (window->dialog()) focus(window);
}

void AtspiServer::windowClosing(WindowObject* window) {
    std::erase(hadFocus, window);
    const bool wasActive = window == activeFrame();
    const int index = indexInParent(window);
    if (wasActive) emitActivation(window, false);
    emit(window, kEventObject, "StateChanged", "showing", 0, 0, "i", [](MessageWriter& v) { v.int32(0); });
    emit(window, kEventWindow, "Destroy", "", 0, 0, "s", [&](MessageWriter& v) { v.string(window->title); });
    emit(nullptr, kEventObject, "ChildrenChanged", "remove", index, 0, "(so)",
         [&](MessageWriter& v) { writeReference(v, window); });
    std::erase(openOrder, window);
    if (focused && frameOf(focused) == window) {
        focusIn[window] = focused;
        focused = nullptr;
    }
    if (wasActive && activeFrame()) {
        emitActivation(static_cast<WindowObject*>(activeFrame()), true);
        refocus(static_cast<WindowObject*>(activeFrame()));
    }
}

void AtspiServer::gadgetChanged(Gadget* gadget) {
    if (!frameOpen(frameOf(gadget))) return;
    const std::string name = nameOf(gadget);
    auto known = spokenNames.find(gadget);
    if (known != spokenNames.end() && known->second == name) return;
    spokenNames[gadget] = name;
    emit(gadget, kEventObject, "PropertyChange", "accessible-name", 0, 0, "s",
         [&](MessageWriter& v) { v.string(name); });
    // A screen reader's review keeps what it read of the window until its focus moves, or the
    // caret of its focus does (Orca); a pointer's click does not count as a move there. So the
    // focus says once, until the next key, that its place moved, and the review reads again.
    if (!reviewTold && focused && frameOf(focused) == frameOf(gadget)) {
        reviewTold = true;
        emit(focused, kEventObject, "TextCaretMoved", "", 0, 0, "i", [](MessageWriter& v) { v.int32(0); });
    }
}

void AtspiServer::childAdded(LayoutGroup* group, Gadget* child) {
    if (!frameOpen(frameOf(group))) return;
    rememberNames(child);
    emit(group, kEventObject, "ChildrenChanged", "add", indexInParent(child), 0, "(so)",
         [&](MessageWriter& v) { writeReference(v, child); });
    // A dialog's text is its description: a new line changes it.
    Node frame = frameOf(group);
    if (auto* window = dynamic_cast<WindowObject*>(frame); window && window->dialog())
        emit(frame, kEventObject, "PropertyChange", "accessible-description", 0, 0, "s",
             [&](MessageWriter& v) { v.string(descriptionOf(frame)); });
}

void AtspiServer::childRemoved(LayoutGroup* group, Gadget* child, int index) {
    if (!frameOpen(frameOf(group))) return;
    emit(group, kEventObject, "ChildrenChanged", "remove", index, 0, "(so)",
         [&](MessageWriter& v) { writeReference(v, child); });
}

void AtspiServer::objectGone(Object* object) {
    if (focused == object) focused = nullptr;
    std::erase_if(focusIn, [object](const auto& entry) {
        return static_cast<Object*>(entry.first) == object || entry.second == object;
    });
    paths.forget(object);
    spokenNames.erase(object);
    std::erase_if(openOrder,
                  [object](WindowObject* window) { return static_cast<Object*>(window) == object; });
    std::erase_if(hadFocus,
                  [object](WindowObject* window) { return static_cast<Object*>(window) == object; });
}

void AtspiServer::writeRelations(MessageWriter& out, Node node) {
    MessageWriter set(out, DBUS_TYPE_ARRAY, "(ua(so))");
    for (const auto& [type, targets] : relationsOf(node)) {
        MessageWriter relation(set, DBUS_TYPE_STRUCT, nullptr);
        relation.uint32(type);
        MessageWriter list(relation, DBUS_TYPE_ARRAY, "(so)");
        for (Node target : targets) writeReference(list, target);
    }
}

// A click by the pointer moves the attention as one through the action does.
void AtspiServer::gadgetActivated(Gadget* gadget) {
    if (clickable(gadget) && frameOpen(frameOf(gadget))) focus(gadget);
}

// The window that gains the keyboard focus is the active one; while none of the program's windows
// has it (the player switched away), none is.
void AtspiServer::windowFocused(WindowObject* window, bool gained) {
    if (std::find(openOrder.begin(), openOrder.end(), window) == openOrder.end()) return;
    if (!gained) {
        if (window != activeFrame()) return;
        emitActivation(window, false);
        away = true;
        return;
    }
    WindowObject* before = static_cast<WindowObject*>(activeFrame());
    const bool firstTime = std::find(hadFocus.begin(), hadFocus.end(), window) == hadFocus.end();
    if (firstTime) hadFocus.push_back(window);
    if (before == window) return;
    // A window manager that focuses on a press may hand the focus back to the window clicked
    // after the dialog that click opened has taken it: the dialog in front stays the active
    // window until it has had the focus itself, so that it is read.
    if (before && before->dialog() && !away &&
        std::find(hadFocus.begin(), hadFocus.end(), before) == hadFocus.end())
        return;
    std::erase(openOrder, window);
    openOrder.push_back(window);
    away = false;
    if (before) emitActivation(before, false);
    emitActivation(window, true);
    refocus(window);
}

// The attention goes back to where it was in the window: the button last clicked there, or the
// dialog itself.
void AtspiServer::refocus(WindowObject* window) {
    Node target = nullptr;
    if (focused && frameOf(focused) == window) target = focused;
    if (auto was = focusIn.find(window); !target && was != focusIn.end()) target = was->second;
    if (!target && window->dialog()) target = window;
    if (!target) return;
    if (target == focused) {
        emit(target, kEventObject, "StateChanged", "focused", 1, 0, "i",
             [](MessageWriter& v) { v.int32(0); });
        return;
    }
    focus(target);
}

void AtspiServer::forwardKey(const DisplayEvent& key) {
    reviewTold = false;
    if (!keys) keys = std::make_unique<KeyForwarder>(*bus);
    keys->forward(key);
}
