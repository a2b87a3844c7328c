// AT-SPI on the accessibility bus: Accessible, Application, Component and Action answered from
// the toolkit's tree, and the events that tell a screen reader what changed.
#include "platform/a11y/atspi_server.h"

#include "platform/backend/display.h"
#include "platform/toolkit/layout.h"
#include "platform/toolkit/window.h"

#include <algorithm>
#include <cstring>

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
    if (dbus.dbus_connection_send_with_reply(bus->get(), embed, &embedding, DBUS_TIMEOUT_INFINITE) && embedding)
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

void AtspiServer::accept(std::unique_ptr<BusConnection> client) {
    std::erase_if(clients, [](const std::unique_ptr<BusConnection>& c) { return c->lost(); });
    serve(client->get());
    clients.push_back(std::move(client));
}

// Where a client may talk to the application without the bus in between; empty when no socket
// can be had, and the client stays on the bus.
const std::string& AtspiServer::peerAddress() {
    static const std::string none;
    if (!peers) peers = PeerServer::listen(dbus, [this](std::unique_ptr<BusConnection> c) { accept(std::move(c)); });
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
    if (dbus.dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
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

// Answers go back on the connection the question came on.
DBusHandlerResult AtspiServer::handle(DBusConnection* connection, DBusMessage* message) {
    if (dbus.dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char* path = dbus.dbus_message_get_path(message);
    const char* interface = dbus.dbus_message_get_interface(message);
    const char* member = dbus.dbus_message_get_member(message);
    Node node = nullptr;
    DBusMessage* reply = nullptr;
    if (path && std::strcmp(path, kCachePath) == 0) {
        if (!interface || std::strcmp(interface, kCache) != 0 || !member ||
            std::strcmp(member, "GetItems") != 0)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        reply = answerItems(message);
    } else if (!path || !paths.nodeAt(path, &node))
        reply = dbus.dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_OBJECT, "no such object");
    else if (interface && member)
        reply = answer(message, node, interface, member);
    if (!reply) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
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

DBusMessage* AtspiServer::answer(DBusMessage* call, Node node, const std::string& interface,
                                 const std::string& member) {
    if (interface == kProperties) return answerProperties(call, node, member);
    const std::vector<std::string> served = interfacesOf(node);
    if (std::find(served.begin(), served.end(), interface) == served.end()) return nullptr;
    MessageReader in(dbus, call);
    DBusMessage* reply = dbus.dbus_message_new_method_return(call);
    MessageWriter out(dbus, reply);
    if (interface == kAccessible) {
        if (member == "GetChildAtIndex") {
            const int32_t index = in.int32();
            const std::vector<Node> children = childrenOf(node);
            if (index >= 0 && static_cast<size_t>(index) < children.size())
                writeReference(out, children[index]);
            else
                writeNullReference(out);
        } else if (member == "GetChildren") {
            MessageWriter list(out, DBUS_TYPE_ARRAY, "(so)");
            for (Node child : childrenOf(node)) writeReference(list, child);
        } else if (member == "GetIndexInParent") {
            out.int32(indexInParent(node));
        } else if (member == "GetRelationSet") {
            writeRelations(out, node);
        } else if (member == "GetRole") {
            out.uint32(roleOf(node));
        } else if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
            out.string(roleName(roleOf(node)));
        } else if (member == "GetState") {
            const uint64_t states = statesOf(node, activeFrame(), focused);
            MessageWriter halves(out, DBUS_TYPE_ARRAY, "u");
            halves.uint32(static_cast<uint32_t>(states));
            halves.uint32(static_cast<uint32_t>(states >> 32));
        } else if (member == "GetAttributes") {
            MessageWriter map(out, DBUS_TYPE_ARRAY, "{ss}");
            MessageWriter entry(map, DBUS_TYPE_DICT_ENTRY, nullptr);
            entry.string("toolkit");
            entry.string(kApplicationName);
        } else if (member == "GetApplication") {
            writeReference(out, nullptr);
        } else if (member == "GetInterfaces") {
            MessageWriter list(out, DBUS_TYPE_ARRAY, "s");
            for (const std::string& name : served) list.string(name);
        } else {
            dbus.dbus_message_unref(reply);
            return nullptr;
        }
    } else if (interface == kApplication) {
        if (member == "GetLocale") {
            out.string("C");
        } else if (member == "GetApplicationBusAddress") {
            out.string(peerAddress());
        } else {
            dbus.dbus_message_unref(reply);
            return nullptr;
        }
    } else if (interface == kComponent) {
        if (member == "GetExtents") {
            const Rect box = extents(node, in.uint32());
            MessageWriter rect(out, DBUS_TYPE_STRUCT, nullptr);
            rect.int32(box.x), rect.int32(box.y), rect.int32(box.w), rect.int32(box.h);
        } else if (member == "GetPosition") {
            const Rect box = extents(node, in.uint32());
            out.int32(box.x), out.int32(box.y);
        } else if (member == "GetSize") {
            const Rect box = boxInWindow(node);
            out.int32(box.w), out.int32(box.h);
        } else if (member == "Contains") {
            const int32_t x = in.int32();
            const int32_t y = in.int32();
            out.boolean(extents(node, in.uint32()).contains(x, y));
        } else if (member == "GetAccessibleAtPoint") {
            const int32_t x = in.int32();
            const int32_t y = in.int32();
            const uint32_t coordinates = in.uint32();
            Node found = nullptr;
            for (Node child : childrenOf(node))
                if (extents(child, coordinates).contains(x, y)) found = child;
            if (found)
                writeReference(out, found);
            else
                writeNullReference(out);
        } else if (member == "GetLayer") {
            out.uint32(isFrame(node) ? kLayerWindow : kLayerWidget);
        } else if (member == "GetAlpha") {
            out.real(1.0);
        } else if (member == "GrabFocus" || member == "ScrollTo" || member == "ScrollToPoint" ||
                   member == "SetExtents" || member == "SetPosition" || member == "SetSize") {
            out.boolean(false);
        } else {
            dbus.dbus_message_unref(reply);
            return nullptr;
        }
    } else if (interface == kAction) {
        if (member == "GetActions") {
            MessageWriter list(out, DBUS_TYPE_ARRAY, "(sss)");
            MessageWriter action(list, DBUS_TYPE_STRUCT, nullptr);
            action.string(kActionName), action.string(kActionDescription), action.string("");
        } else if (member == "DoAction") {
            // Exactly what a click of the pointer does: the program hears of the release.
            const int32_t index = in.int32();
            const bool clicked = index == 0 && activateGadget(node);
            out.boolean(clicked);
            if (clicked) focus(node);
        } else {
            const int32_t index = in.int32();
            std::string text;
            if (index == 0 && (member == "GetName" || member == "GetLocalizedName")) text = kActionName;
            if (index == 0 && member == "GetDescription") text = kActionDescription;
            if (member != "GetName" && member != "GetLocalizedName" && member != "GetDescription" &&
                member != "GetKeyBinding") {
                dbus.dbus_message_unref(reply);
                return nullptr;
            }
            out.string(text);
        }
    }
    if (in.failed()) {
        // Arguments of the wrong types: the call is refused rather than answered with guesses.
        const bool tookArguments = member == "GetChildAtIndex" || member == "GetExtents" ||
                                   member == "GetPosition" || member == "Contains" ||
                                   member == "GetAccessibleAtPoint" || member == "DoAction" ||
                                   member == "GetName" || member == "GetLocalizedName" ||
                                   member == "GetDescription" || member == "GetKeyBinding";
        if (tookArguments) {
            dbus.dbus_message_unref(reply);
            return dbus.dbus_message_new_error(call, DBUS_ERROR_INVALID_ARGS, "wrong arguments");
        }
    }
    return reply;
}

// Every shown node with what a screen reader asks of each, in one answer: a client that walks
// the tree then needs few calls more.
DBusMessage* AtspiServer::answerItems(DBusMessage* call) {
    DBusMessage* reply = dbus.dbus_message_new_method_return(call);
    MessageWriter out(dbus, reply);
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
        const uint64_t states = statesOf(node, activeFrame(), focused);
        MessageWriter halves(item, DBUS_TYPE_ARRAY, "u");
        halves.uint32(static_cast<uint32_t>(states));
        halves.uint32(static_cast<uint32_t>(states >> 32));
    }
    return reply;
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

DBusMessage* AtspiServer::answerProperties(DBusMessage* call, Node node, const std::string& member) {
    MessageReader in(dbus, call);
    const std::string interface = in.string();
    if (member == "Get") {
        const std::string property = in.string();
        DBusMessage* reply = dbus.dbus_message_new_method_return(call);
        bool known = false;
        {
            MessageWriter out(dbus, reply);
            known = writeProperty(out, node, interface, property);
        }
        if (known) return reply;
        dbus.dbus_message_unref(reply);
        return dbus.dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
    }
    if (member == "GetAll") {
        static const std::map<std::string, std::vector<const char*>> names{
            {kAccessible,
             {"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "HelpText"}},
            {kApplication, {"ToolkitName", "Version", "AtspiVersion", "Id"}},
            {kAction, {"NActions"}},
        };
        DBusMessage* reply = dbus.dbus_message_new_method_return(call);
        {
            MessageWriter out(dbus, reply);
            MessageWriter map(out, DBUS_TYPE_ARRAY, "{sv}");
            const std::vector<std::string> served = interfacesOf(node);
            auto listed = names.find(interface);
            if (listed != names.end() && std::find(served.begin(), served.end(), interface) != served.end())
                for (const char* property : listed->second) {
                    MessageWriter entry(map, DBUS_TYPE_DICT_ENTRY, nullptr);
                    entry.string(property);
                    writeProperty(entry, node, interface, property);
                }
        }
        return reply;
    }
    if (member == "Set") {
        // The registry numbers the applications it knows.
        const std::string property = in.string();
        MessageReader value(in);
        const int32_t id = value.int32();
        if (interface == kApplication && property == "Id" && isApplication(node) && !value.failed()) {
            applicationId = id;
            return dbus.dbus_message_new_method_return(call);
        }
        return dbus.dbus_message_new_error(call, DBUS_ERROR_PROPERTY_READ_ONLY, "read-only property");
    }
    return nullptr;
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
