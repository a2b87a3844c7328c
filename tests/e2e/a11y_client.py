#!/usr/bin/python3
# The screen reader's side of a11y_e2e.sh: walks the game's AT-SPI tree through Debian's pyatspi
# and plays through the actions it offers. Each command prints what the shell checks next and
# ends with status 1 and a line on standard error when something is wrong.
#   a11y_client.py absent PID        the registry lists no pellmark application, and the process
#                                    has no connection to the accessibility bus
#   a11y_client.py tree              the tree: frame, 195 named cells, buttons, labels; its walk time
#   a11y_client.py walks ROUNDS      the whole tree walked that many times, each walk's objects
#                                    and time (of the application A11Y_APPLICATION names, if set)
#   a11y_client.py play [PAUSE]      a match won through the actions; prints "cell ROW COLUMN MARK X Y W H";
#                                    PAUSE seconds after the first move give a listening screen
#                                    reader time to read it before the next one takes its attention
#   a11y_client.py finish [PAUSE]    Reset Stats, About and Quit Program through their actions, with
#                                    PAUSE seconds for a screen reader to read About before the quit
#   a11y_client.py listed NAME       waits until the registry lists an application of that name
#   a11y_client.py gone              waits until the registry no longer lists the game
import os
import sys
import time

import pyatspi
from gi.repository import GLib

TITLE = '"Pellmark" v1.1'


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def application():
    """The game's application object; A11Y_APPLICATION names another (a peer the bench walks)."""
    wanted = os.environ.get("A11Y_APPLICATION", "pellmark")
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == wanted:
            return app
    return None


def wait_for(what, seconds, test):
    """Runs the main loop (events arrive there) until test() gives something, or fails."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = test()
        if found:
            return found
        while context.iteration(False):
            pass
        # Short, so that an event's time is read within half a millisecond of its arrival.
        time.sleep(0.0005)
    fail("timed out waiting for " + what)


def frame(app, title, role=pyatspi.ROLE_FRAME):
    for child in app:
        if child is not None and child.getRole() == role and child.name == title:
            return child
    return None


def nodes(root):
    yield root
    for child in root:
        yield from nodes(child)


def named(root, role, name):
    for node in nodes(root):
        if node.getRole() == role and node.name == name:
            return node
    return None


def click(node):
    action = node.queryAction()
    if action.nActions != 1 or action.getName(0) != "click":
        fail(f"{node.name}: actions are not the one click")
    if not action.doAction(0):
        fail(f"{node.name}: the click was refused")


def cells_of(main):
    cells = {}
    for node in nodes(main):
        # A cell is named by its mark alone; its description says where it is.
        if node.getRole() != pyatspi.ROLE_PUSH_BUTTON or not node.description.startswith("Row "):
            continue
        mark = node.name
        row, column = (int(part.split()[1]) for part in node.description.split(", "))
        if (row, column) in cells:
            fail(f"cell {row},{column} is named twice")
        cells[(row, column)] = (node, mark)
    return cells


def absent(pid):
    from gi.repository import Gio
    if application() is not None:
        fail("the game registered although accessibility is off")
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)

    def ask(member, argument, answer):
        return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", member,
                             argument, GLib.VariantType(answer), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]

    names = [name for name in ask("ListNames", None, "(as)") if name.startswith(":")]
    if not names:
        fail("nobody is on the accessibility bus: the check would prove nothing")
    for name in names:
        if ask("GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)") == pid:
            fail(f"the game is on the accessibility bus as {name}")


def walk(app):
    """What a screen reader reads of every node, as it first meets the tree: (objects, seconds)."""
    started = time.perf_counter()
    count = 0
    for node in nodes(app):
        count += 1
        node.name, node.getRole(), node.childCount
    return count, time.perf_counter() - started


def tree():
    app = wait_for("the application to register", 10, application)
    count, walked = walk(app)
    if app.getRole() != pyatspi.ROLE_APPLICATION:
        fail("the application's role is " + app.getRoleName())
    if app.get_toolkit_name() != "pellmark":
        fail("toolkit name " + app.get_toolkit_name())
    frames = [child for child in app]
    if [f.name for f in frames] != [TITLE]:
        fail(f"frames: {[f.name for f in frames]}")
    main = frames[0]
    if main.getRole() != pyatspi.ROLE_FRAME or main.parent != app or main.getIndexInParent() != 0:
        fail("the main window is not the application's frame")
    cells = cells_of(main)
    wanted = {(r, c) for r in range(1, 14) for c in range(1, 16)}
    if set(cells) != wanted:
        fail(f"cells: {len(cells)} named, missing {sorted(wanted - set(cells))[:5]}")
    for (row, column), (node, mark) in cells.items():
        if mark != "empty":
            fail(f"cell {row},{column} says {mark} on a new board")
        if node.parent.getChildAtIndex(node.getIndexInParent()) != node:
            fail(f"cell {row},{column}: its index in its row does not lead back to it")
    # Cells read top to bottom and left to right, as the board shows them.
    first = cells[(1, 1)][0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    right = cells[(1, 2)][0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    below = cells[(2, 1)][0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if not (right.x > first.x and right.y == first.y and below.y > first.y and below.x == first.x):
        fail(f"cells are not placed as rows and columns: {first} {right} {below}")
    for name in ("New Game", "Reset Stats", "About", "Quit Program"):
        button = named(main, pyatspi.ROLE_PUSH_BUTTON, name)
        if button is None:
            fail(f"no button {name}")
        states = button.getState()
        if not (states.contains(pyatspi.STATE_ENABLED) and states.contains(pyatspi.STATE_SHOWING)):
            fail(f"{name} is not shown as enabled")
    for name in ("Player O: 0", "Player X: 0", "Turn: X"):
        if named(main, pyatspi.ROLE_LABEL, name) is None:
            fail(f"no label {name}")
    print(f"objects {count}")
    print(f"walk_ms {walked * 1000:.1f}")


def walks(rounds):
    app = wait_for("the application to register", 10, application)
    for _ in range(rounds):
        count, walked = walk(app)
        print(f"walk {count} objects {walked * 1000:.1f} ms")


def play(pause):
    app = wait_for("the application to register", 10, application)
    main = frame(app, TITLE)
    cells = cells_of(main)
    heard = {}
    created = []

    def listener(event):
        if event.type.startswith("object:property-change:accessible-name"):
            heard.setdefault(f"{event.source.description}, {event.any_data}", time.perf_counter())
        elif event.type.startswith("window:create"):
            created.append(event.source.name)

    pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-name", "window:create")
    # X along row 1, O answering along row 2; X's fifth mark wins.
    moves = []
    for column in range(1, 5):
        moves += [(1, column, "X"), (2, column, "O")]
    moves.append((1, 5, "X"))
    delays = []
    turn = named(main, pyatspi.ROLE_LABEL, "Turn: X")
    for row, column, mark in moves:
        node = cells[(row, column)][0]
        expected = f"Row {row}, column {column}, {mark}"
        started = time.perf_counter()
        click(node)
        wait_for(f"the name {expected}", 10, lambda: expected in heard)
        delays.append((heard[expected] - started) * 1000)
        if node.name != mark:
            fail(f"cell {row},{column} reads {node.name!r} after its event")
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(f"cell {row} {column} {mark} {box.x} {box.y} {box.width} {box.height}")
        if len(delays) == 1 and pause:
            wait_for("the pause", pause + 1, lambda: time.perf_counter() - started > pause)
    if turn is None or not turn.name.startswith("Turn: "):
        fail("no turn label")
    result = wait_for("the result window", 10, lambda: frame(app, "Game Completed", pyatspi.ROLE_DIALOG))
    wait_for("the result window's create event", 10, lambda: "Game Completed" in created)
    if named(result, pyatspi.ROLE_LABEL, "Player X Wins!") is None:
        fail(f"the result window says {[n.name for n in nodes(result)]}")
    if named(main, pyatspi.ROLE_LABEL, "Player X: 1") is None:
        fail("X's score did not become 1")
    print(f"name_event_ms max {max(delays):.1f} median {sorted(delays)[len(delays) // 2]:.1f}")


def finish(pause):
    app = wait_for("the application to register", 10, application)
    main = frame(app, TITLE)
    click(named(main, pyatspi.ROLE_PUSH_BUTTON, "Reset Stats"))
    wait_for("the scores to reset", 10, lambda: named(main, pyatspi.ROLE_LABEL, "Player X: 0"))
    click(named(main, pyatspi.ROLE_PUSH_BUTTON, "About"))
    about = wait_for("the About window", 10, lambda: frame(app, "About", pyatspi.ROLE_DIALOG))
    if about.childCount != 1 or about[0].childCount != 4:
        fail("the About window does not hold its four lines")
    if pause:
        started = time.perf_counter()
        wait_for("the pause", pause + 1, lambda: time.perf_counter() - started > pause)
    click(named(main, pyatspi.ROLE_PUSH_BUTTON, "Quit Program"))
    print("quit")


def listed(name):
    def find():
        return any(app is not None and app.name == name for app in pyatspi.Registry.getDesktop(0))
    wait_for(f"the application {name}", 60, find)


def gone():
    wait_for("the game to leave the registry", 10, lambda: application() is None)


if __name__ == "__main__":
    if sys.argv[1] == "absent":
        absent(int(sys.argv[2]))
    elif sys.argv[1] == "gone":
        gone()
    elif sys.argv[1] == "listed":
        listed(sys.argv[2])
    elif sys.argv[1] == "walks":
        walks(int(sys.argv[2]))
    elif sys.argv[1] in ("play", "finish"):
        {"play": play, "finish": finish}[sys.argv[1]](float(sys.argv[2]) if len(sys.argv) > 2 else 0)
    else:
        tree()
