"""A stand-in for the desktop portal's colour picker on a private session bus:
org.freedesktop.portal.Screenshot.PickColor answers on its request object
with a Response signal, as xdg-desktop-portal does.

    portal_standin.py RECORD colour R G B    picks the colour (0 to 1 each)
    portal_standin.py RECORD cancel          the user cancelled
    portal_standin.py RECORD nothing         "picked", but no colour came
    portal_standin.py RECORD vanish          takes the call, then exits with no answer
    portal_standin.py RECORD hang            never answers the call at all

Each call's parent window goes to RECORD, a line each. Prints "ready" once
it owns the portal's name."""

import os
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Screenshot(dbus.service.Object):
    def __init__(self, bus, record, mode):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus, self.record, self.mode = bus, record, mode

    @dbus.service.method("org.freedesktop.portal.Screenshot", in_signature="sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def PickColor(self, parent_window, options, sender=None):
        with open(self.record, "a") as f:
            f.write(parent_window + "\n")
        if self.mode[0] == "hang":
            time.sleep(120)
        token = str(options.get("handle_token", "t"))
        path = f"/org/freedesktop/portal/desktop/request/{sender[1:].replace('.', '_')}/{token}"
        request = Request(self.bus, path)

        def answer():
            if self.mode[0] == "vanish":
                os._exit(0)
            if self.mode[0] == "colour":
                rgb = dbus.Struct([dbus.Double(float(v)) for v in self.mode[1:4]], signature="ddd")
                request.Response(dbus.UInt32(0), {"color": rgb})
            elif self.mode[0] == "cancel":
                request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))
            else:
                request.Response(dbus.UInt32(0), dbus.Dictionary({}, signature="sv"))
            request.remove_from_connection()
            return False

        # the user takes a moment to pick
        GLib.timeout_add(300, answer)
        return path


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    Screenshot(bus, sys.argv[1], sys.argv[2:])
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
