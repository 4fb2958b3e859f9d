#!/usr/bin/python3
"""The program on a desktop whose tray is a StatusNotifierItem host (KDE Plasma, GNOME with the
AppIndicator extension, the Xfce and LXQt panels): its icon registers with the watcher on the
session bus, and a click on it, which such a host passes on as one Activate call and never as a
double click, opens the task entry form.

Usage: sni_session.py --korvitan EXE --sim EXE --seed demo.sql [--screenshots DIR]

Exits 0 on success, 77 when a needed tool is missing (ctest reports a skip), 1 on failure.
"""

import os
import signal
import sys
import time

from e2e_session import TOOLS, Failure, Session, log, run_main, wait_for

try:
    from gi.repository import Gio, GLib
except ImportError:
    print("skipped: python3-gi not installed (scripts/setup.sh installs it)")
    sys.exit(77)

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"


class SniSession(Session):
    TOOLS = tuple(t for t in TOOLS if t != "trayer")

    def run(self):
        self.start_display(xembed_tray=False)
        self.start_panel()
        self.start_simulator()
        self.start_program()
        name, path = wait_for("the program's icon at the watcher", self.program_item, timeout=30)
        log(f"tray item {name}{path}")
        self.wait_sign_in()

        for click in ("first", "second"):
            # What the panel does on a left click: Activate with the pointer's position, not waiting
            # for an answer (the slot returns only once the modal form has closed).
            self.activate(name, path)
            form = wait_for(f"the task entry form after the {click} click", self.task_form, timeout=10)
            log(f"task entry form {form} after the {click} click")
            if click == "first":
                time.sleep(0.3)
                self.screenshot("task_form_sni.png", window=form)
            self.focus(form)
            self.key("Escape")
            self.wait_closed(form)
            time.sleep(0.6)  # the next click must not count as the second half of a double click

        self.korvitan.send_signal(signal.SIGTERM)
        code = self.wait_exit(10)
        if code != 0:
            raise Failure(f"the program ended with exit code {code}")

    def start_panel(self):
        out_path = os.path.join(self.tmp, "panel.out")
        with open(out_path, "wb") as out:
            panel = self.start("panel", ["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "sni_panel.py")],
                               stdout=out)

        def ready():
            if panel.poll() is not None:
                raise Failure("the panel ended at start")
            with open(out_path) as f:
                return "ready" in f.read().split()

        wait_for("the StatusNotifierItem panel", ready)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, name, path, interface, method, args, reply):
        return self.bus.call_sync(name, path, interface, method, args, GLib.VariantType(reply),
                                  Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def program_item(self):
        """(bus name, object path) of the item the program registered, or None."""
        self.program_alive()
        (items,) = self.call(WATCHER, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
                             GLib.Variant("(ss)", (WATCHER, "RegisteredStatusNotifierItems")), "(v)")
        for item in items:
            name, _, path = item.partition("/")
            try:
                (pid,) = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)")
            except GLib.Error:
                continue  # gone in between
            if pid == self.korvitan.pid:
                return name, "/" + path
        return None

    def activate(self, name, path):
        message = Gio.DBusMessage.new_method_call(name, path, ITEM, "Activate")
        message.set_body(GLib.Variant("(ii)", (1270, 10)))
        message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
        self.bus.send_message(message, Gio.DBusSendMessageFlags.NONE)
        self.bus.flush_sync(None)

    def stop_all(self):
        if getattr(self, "bus", None):
            self.bus.close_sync(None)
        super().stop_all()


if __name__ == "__main__":
    sys.exit(run_main(SniSession, __doc__.splitlines()[0]))
