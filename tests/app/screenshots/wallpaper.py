#!/usr/bin/python3
"""Shows a picture as the desktop's wallpaper: a window of the desktop type, which the window
manager keeps below every other window, undecorated, at the screen's top left.

Usage: wallpaper.py PICTURE
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GdkPixbuf, Gtk  # noqa: E402

picture = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
window = Gtk.Window(title="Desktop")
window.set_type_hint(Gdk.WindowTypeHint.DESKTOP)
window.set_default_size(picture.get_width(), picture.get_height())
window.move(0, 0)
window.add(Gtk.Image.new_from_pixbuf(picture))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
