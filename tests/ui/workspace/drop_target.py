#!/usr/bin/python3
# A drop target in a process and toolkit of its own (GTK 3 on the X server of DISPLAY), as a
# file manager or a browser's upload page is: a window at X Y of W x H that takes
# text/uri-list by XDND. It prints "ready" once its window is shown, then "dropped <uri>" for
# each URI of the first drop, and exits.
# Usage: drop_target.py X Y W H
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

x, y, width, height = (int(value) for value in sys.argv[1:5])
window = Gtk.Window(title="Drop Target")
window.set_decorated(False)
window.set_default_size(width, height)
window.move(x, y)
window.add(Gtk.Label(label="Drop here"))
window.drag_dest_set(Gtk.DestDefaults.ALL, [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                     Gdk.DragAction.COPY | Gdk.DragAction.LINK)


def received(_widget, _context, _x, _y, data, _info, _time):
    for uri in data.get_uris():
        print("dropped", uri, flush=True)
    Gtk.main_quit()


window.connect("drag-data-received", received)
window.connect("map-event", lambda *_: print("ready", flush=True))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
