#!/usr/bin/python3
"""A panel with a StatusNotifierItem tray, as far as the end-to-end tests need one: the
org.kde.StatusNotifierWatcher that items register with, and a host of its own, so that a toolkit
puts its icon here instead of into an XEmbed tray. It draws nothing: a test reads the registered
items from RegisteredStatusNotifierItems and clicks one by calling its Activate(x, y), as a panel
does on a left click.

Usage: sni_panel.py   (on the session bus of DBUS_SESSION_BUS_ADDRESS; prints "ready" once
the watcher's name is owned)
"""

import os
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_PATH = "/StatusNotifierItem"

INTERFACE = f"""
<node>
  <interface name="{WATCHER}">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>"""


class Panel:
    def __init__(self, bus):
        self.bus = bus
        self.items = {}  # "bus name/object path" -> name watch
        self.hosts = {}  # bus name -> name watch
        self.interface = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
        bus.register_object(WATCHER_PATH, self.interface, self.method_call, self.get_property, None)

    def method_call(self, bus, sender, path, interface, method, params, invocation):
        (service,) = params.unpack()
        if method == "RegisterStatusNotifierItem":
            # An item names its bus name, or only its object path on the caller's connection.
            name, path = (sender, service) if service.startswith("/") else (service, ITEM_PATH)
            item = name + path
            if item not in self.items:
                self.items[item] = Gio.bus_watch_name_on_connection(
                    bus, name, Gio.BusNameWatcherFlags.NONE, None, lambda *_: self.item_gone(item))
                self.emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
                print(f"item {item}", flush=True)
        elif method == "RegisterStatusNotifierHost":
            self.add_host(service)
        invocation.return_value(None)

    def get_property(self, bus, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", sorted(self.items))
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", bool(self.hosts))
        return GLib.Variant("i", 0)

    def add_host(self, name):
        if name not in self.hosts:
            self.hosts[name] = Gio.bus_watch_name_on_connection(
                self.bus, name, Gio.BusNameWatcherFlags.NONE, None, lambda *_: self.host_gone(name))
            self.emit("StatusNotifierHostRegistered", None)

    def item_gone(self, item):
        Gio.bus_unwatch_name(self.items.pop(item))
        self.emit("StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))
        print(f"item gone {item}", flush=True)

    def host_gone(self, name):
        Gio.bus_unwatch_name(self.hosts.pop(name))

    def emit(self, signal, args):
        self.bus.emit_signal(None, WATCHER_PATH, WATCHER, signal, args)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    panel = Panel(bus)
    loop = GLib.MainLoop()
    # The host first: a watcher that is found must already report it, as a desktop's does.
    host = f"org.kde.StatusNotifierHost-{os.getpid()}"
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                  GLib.Variant("(su)", (host, 4)), None, Gio.DBusCallFlags.NONE, -1, None)
    panel.add_host(host)

    def acquired(*_):
        print("ready", flush=True)

    def lost(*_):
        print(f"could not own {WATCHER}", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
