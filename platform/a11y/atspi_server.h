// The application's side of AT-SPI on the accessibility bus: registration with the registry,
// the answers to a screen reader's questions and actions, and the events it listens for.
#pragma once

#include "platform/a11y/accessible_tree.h"
#include "platform/a11y/bus_connection.h"
#include "platform/a11y/key_forwarder.h"
#include "platform/a11y/message.h"
#include "platform/a11y/peer_server.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct Gadget;
struct LayoutGroup;
struct WindowObject;

class AtspiServer {
public:
    // Serves the tree on the connection and registers the application with the registry.
    explicit AtspiServer(std::unique_ptr<BusConnection> bus);
    AtspiServer(const AtspiServer&) = delete;
    AtspiServer& operator=(const AtspiServer&) = delete;
    ~AtspiServer();

    bool lost() const { return bus->lost(); }
    // Clients connected directly at once, at most.
    static constexpr size_t kMaxDirectClients = 8;

    // News of the tree, sent on as events.
    void windowOpened(WindowObject* window);
    void windowClosing(WindowObject* window);
    void gadgetChanged(Gadget* gadget);
    void childAdded(LayoutGroup* group, Gadget* child);
    void childRemoved(LayoutGroup* group, Gadget* child, int index);
    void objectGone(Object* object);
    void gadgetActivated(Gadget* gadget);
    void windowFocused(WindowObject* window, bool focused);
    // A key in one of the windows, handed to the registry; the window sees it later, unless the
    // screen reader consumed it.
    void forwardKey(const DisplayEvent& key);

private:
    std::unique_ptr<BusConnection> bus;
    const DBusLibrary& dbus;
    std::unique_ptr<PeerServer> peers;                    // made when a client first asks for it
    std::vector<std::unique_ptr<BusConnection>> clients;  // clients connected to it directly
    std::string busName;
    a11y::Paths paths;
    std::vector<WindowObject*> openOrder;           // open windows, the active one last
    std::map<a11y::Node, std::string> spokenNames;  // what each shown node was last said to be
    std::string desktopBus = "org.a11y.atspi.Registry";
    std::string desktopPath = a11y::Paths::kRoot;
    int32_t applicationId = 0;
    a11y::Node focused = nullptr;          // the button last clicked, or the dialog that last opened
    DBusPendingCall* embedding = nullptr;  // the registry's answer to Embed, until it comes

    std::map<WindowObject*, a11y::Node> focusIn;  // where each window's attention was last
    bool away = false;                            // the keyboard focus left the program's windows
    std::vector<WindowObject*> hadFocus;          // open windows that have had the keyboard focus
    bool reviewTold = false;                      // the review was told of a change since the last key

    static DBusHandlerResult handleMessage(DBusConnection* connection, DBusMessage* message, void* self);
    static void embedded(DBusPendingCall* call, void* self);
    DBusHandlerResult handle(DBusConnection* connection, DBusMessage* message);
    void serve(DBusConnection* connection);
    void accept(std::unique_ptr<BusConnection> client);
    const std::string& peerAddress();
    // The members of each interface served: name, arguments' signature and handler.
    struct Methods;
    friend struct Methods;
    DBusMessage* answer(DBusMessage* call, const char* path, const char* interface, const char* member);
    void writeItems(MessageWriter& out);
    bool writeProperty(MessageWriter& variantOut, a11y::Node node, const std::string& interface,
                       const std::string& property);
    std::vector<std::string> interfacesOf(a11y::Node node) const;

    void writeReference(MessageWriter& out, a11y::Node node);
    void writeNullReference(MessageWriter& out);
    a11y::Node activeFrame() const;
    Rect extents(a11y::Node node, uint32_t coordinates);
    void rememberNames(a11y::Node node);

    // An event signal from the node: detail, two numbers and a value the writer fills in.
    template <typename Fill>
    void emit(a11y::Node node, const char* interface, const char* member, const std::string& detail,
              int32_t one, int32_t two, const char* valueSignature, Fill fill);
    void emitActivation(WindowObject* window, bool active);
    void focus(a11y::Node node);
    void refocus(WindowObject* window);
    void writeRelations(MessageWriter& out, a11y::Node node);

    std::unique_ptr<KeyForwarder> keys;  // made at the first key
};
