#!/usr/bin/python3
# A screen reader's library (Debian's pyatspi) reading the page in chromium through the desktop's
# accessibility bus: finds the cell at row 7, column 8 among the page's elements, calls its
# action, and waits for the cell and the turn to say what the move changed. Prints the cell's
# extents on the screen ("cell X Y W H") for the shell to look at the pixels there.
import os
import sys

import pyatspi

# The desktop's screen reader client: its failing and its waiting on the main loop.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from a11y_client import fail, wait_for  # noqa: E402


def browser():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and (app.name or "").lower().startswith("chromium"):
            return app
    return None


def find(node, test, depth=0):
    """The first object under node, depth first, for which test holds."""
    if node is None or depth > 40:
        return None
    try:
        if test(node):
            return node
        children = list(node)
    except Exception:
        return None
    for child in children:
        found = find(child, test, depth + 1)
        if found is not None:
            return found
    return None


def named(role, text):
    return lambda o: o.getRole() == role and text in (o.name or "")


def main():
    app = wait_for("chromium on the accessibility bus", 30, browser)
    cell = wait_for("the cell at row 7, column 8", 30,
                    lambda: find(app, named(pyatspi.ROLE_PUSH_BUTTON, "Row 7, column 8,")))
    if "empty" not in cell.name:
        fail("the cell is not empty: " + cell.name)
    wait_for("the turn indicator", 10, lambda: find(app, named(pyatspi.ROLE_STATIC, "Turn: X"))
             or find(app, named(pyatspi.ROLE_LABEL, "Turn: X")) or find(app, lambda o: "Turn: X" in (o.name or "")))
    action = cell.queryAction()
    if action.nActions < 1:
        fail("the cell offers no action")
    action.doAction(0)
    wait_for("the cell to say X", 10,
             lambda: find(app, named(pyatspi.ROLE_PUSH_BUTTON, "Row 7, column 8, X")))
    wait_for("the turn to say O", 10, lambda: find(app, lambda o: "Turn: O" in (o.name or "")))
    cell = find(app, named(pyatspi.ROLE_PUSH_BUTTON, "Row 7, column 8, X"))
    box = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print("cell %d %d %d %d" % (box.x, box.y, box.width, box.height))


main()
