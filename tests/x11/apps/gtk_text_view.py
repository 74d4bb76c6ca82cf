#!/usr/bin/python3
"""A GTK 3 window with one text view, for the X11 tests. Writes "<caret>\n<text>" to the file
named by its argument whenever the text or the caret changes (the caret in code points)."""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gio, Gtk  # noqa: E402

state = sys.argv[1]


def write(buffer, *_):
    text = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
    caret = buffer.get_iter_at_mark(buffer.get_insert()).get_offset()
    with open(state + ".tmp", "w", encoding="utf-8") as out:
        out.write(f"{caret}\n{text}")
    os.replace(state + ".tmp", state)


def activate(app):
    window = Gtk.ApplicationWindow(application=app, title="Quillop GTK test")
    window.set_default_size(640, 320)
    view = Gtk.TextView()
    view.set_monospace(False)
    buffer = view.get_buffer()
    buffer.connect("changed", write)
    buffer.connect("notify::cursor-position", write)
    window.add(view)
    window.show_all()
    view.grab_focus()
    write(buffer)


app = Gtk.Application(application_id="com.quillop.TestGtkText",
                      flags=Gio.ApplicationFlags.NON_UNIQUE)
app.connect("activate", activate)
app.run([])
