#!/usr/bin/env python3
# A GTK window as GNOME's own apps draw theirs: a header bar for a title bar (client-side
# decorations), with GTK's shadow drawn around it in invisible margins of its surface, and one
# colour below the bar, painted anew 30 times a second as a live window is (its blue one step
# up or down, so that GTK does not skip the frame as unchanged).
#
# Usage: csd_window.py GTK_MAJOR TITLE WIDTH HEIGHT RRGGBB
#   GTK_MAJOR is 3 or 4; WIDTH x HEIGHT is the coloured area's size in logical pixels.
import sys

import gi

major, title, width, height, colour = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
gi.require_version("Gtk", "3.0" if major == "3" else "4.0")
gi.require_version("Gdk", "3.0" if major == "3" else "4.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

css = Gtk.CssProvider()
red, green, blue = (int(colour[i : i + 2], 16) for i in (0, 2, 4))
other = f"{red:02x}{green:02x}{blue ^ 1:02x}"
style = f"box.content {{ background-color: #{colour}; }} box.content.other {{ background-color: #{other}; }}".encode()
window = Gtk.Window(title=title)
bar = Gtk.HeaderBar()
content = Gtk.Box()
content.get_style_context().add_class("content")
content.set_size_request(width, height)
if major == "3":
    css.load_from_data(style)
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css, Gtk.STYLE_PROVIDER_PRIORITY_USER)
    bar.set_show_close_button(True)
    bar.set_title(title)
    window.set_titlebar(bar)
    window.add(content)
    window.connect("destroy", lambda _: Gtk.main_quit())
    window.show_all()
else:
    css.load_from_data(list(style))
    Gtk.StyleContext.add_provider_for_display(Gdk.Display.get_default(), css, Gtk.STYLE_PROVIDER_PRIORITY_USER)
    window.set_titlebar(bar)
    window.set_child(content)
    window.present()


def repaint():
    style_context = content.get_style_context()
    if style_context.has_class("other"):
        style_context.remove_class("other")
    else:
        style_context.add_class("other")
    return True


GLib.timeout_add(33, repaint)
if major == "3":
    Gtk.main()
else:
    loop = GLib.MainLoop()
    window.connect("close-request", lambda _: loop.quit() or False)
    loop.run()
