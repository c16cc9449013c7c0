#!/usr/bin/python3
"""Reads one application's accessible tree over AT-SPI, as a screen reader does.

Usage: read_atspi_tree.py PID

Finds the application of process PID among the desktop's applications (waiting up to 20 s
for it to register) and prints one line per object it shows, depth first:
DEPTH<TAB>ROLE<TAB>NAME<TAB>STATES<TAB>DESCRIPTION, ROLE as AT-SPI names it ("push button",
"radio button", "list item"), STATES the comma-separated states among checked, checkable,
focusable, focused, enabled, selectable, selected.
Exits 1 when the application never appears.
"""
import sys
import time

import pyatspi

WANTED_STATES = {
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_CHECKABLE: "checkable",
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_ENABLED: "enabled",
    pyatspi.STATE_SELECTABLE: "selectable",
    pyatspi.STATE_SELECTED: "selected",
}


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node, depth, out):
    states = node.getState()
    if depth > 0 and not states.contains(pyatspi.STATE_SHOWING):
        return
    names = [text for state, text in WANTED_STATES.items() if states.contains(state)]
    name = (node.name or "").replace("\t", " ").replace("\n", " ")
    description = (node.description or "").replace("\t", " ").replace("\n", " ")
    out.append(f"{depth}\t{node.getRoleName()}\t{name}\t{','.join(names)}\t{description}")
    if depth > 60:
        return
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + 20
    app = find_application(pid)
    while app is None and time.monotonic() < deadline:
        time.sleep(0.2)
        app = find_application(pid)
    if app is None:
        print(f"no application of process {pid} on the accessibility bus", file=sys.stderr)
        return 1
    out = []
    walk(app, 0, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
