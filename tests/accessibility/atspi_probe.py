#!/usr/bin/python3
"""Starts bench on an X server of its own with the AT-SPI bus and reads its accessibility tree as a
screen reader does: the main panel's device names with their captions; the function generator's
waveform selectors named by their captions (not by the item shown); the oscilloscope's readouts as
read-only text without a value to step; every control and graph named. The commands are pressed
through AT-SPI actions; Quit must end the program with status 0. Run inside dbus-run-session;
exits 77 when a tool is missing."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import dbus
except ImportError:
    print("python3-dbus is not installed")
    sys.exit(77)

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
ACCESSIBLE = "org.a11y.atspi.Accessible"
STATE_EDITABLE = 7
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def start_x_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", "1280x800x24"],
                              pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


class Node:
    def __init__(self, bus, name, path):
        self.bus, self.name, self.path = bus, name, path
        self.object = bus.get_object(name, path, introspect=False)

    def call(self, interface, method, *args):
        return getattr(dbus.Interface(self.object, interface), method)(*args)

    def prop(self, name):
        return self.call("org.freedesktop.DBus.Properties", "Get", ACCESSIBLE, name)

    @property
    def label(self):
        return str(self.prop("Name"))

    @property
    def role(self):
        return str(self.call(ACCESSIBLE, "GetRoleName"))

    def states(self):
        words = self.call(ACCESSIBLE, "GetState")
        return {bit + 32 * i for i, word in enumerate(words) for bit in range(32) if int(word) >> bit & 1}

    def interfaces(self):
        return [str(i) for i in self.call(ACCESSIBLE, "GetInterfaces")]

    def children(self):
        return [Node(self.bus, str(n), str(p)) for n, p in self.call(ACCESSIBLE, "GetChildren")]

    def walk(self):
        yield self
        for child in self.children():
            yield from child.walk()

    def press(self):
        self.call("org.a11y.atspi.Action", "DoAction", dbus.Int32(0))


def find_application(bus, deadline):
    while time.time() < deadline:
        root = Node(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
        for application in root.children():
            try:
                if application.label == "bench":
                    return application
            except dbus.DBusException:
                pass
        time.sleep(0.2)
    return None


def snapshot(node):
    """Every object under `node` with its role and name, read once."""
    found = []
    for child in node.walk():
        try:
            found.append((child, child.role, child.label))
        except dbus.DBusException:
            pass  # an object that went away while it was read
    return found


def find(nodes, role, name):
    for node, node_role, label in nodes:
        if node_role == role and label == name:
            return node
    return None


def new_window(application, known, seconds=20):
    """The first window of the application whose object is not among `known`, read once shown."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        for window in application.children():
            if window.path not in known:
                time.sleep(0.3)  # let the window finish showing
                return window
        time.sleep(0.2)
    raise SystemExit("FAIL: no new window appeared")


def press(nodes, button):
    node = find(nodes, "push button", button)
    if node is None:
        raise SystemExit("FAIL: no button %s" % button)
    node.press()


def main():
    bench = sys.argv[1]
    for tool in ("Xvfb", BUS_LAUNCHER):
        if subprocess.call(["sh", "-c", "command -v " + tool], stdout=subprocess.DEVNULL) != 0:
            print(tool, "is not installed")
            return 77
    server, display = start_x_server()
    # With the display known, the launcher also names its bus on the X server, where Qt looks first.
    launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=dict(os.environ, DISPLAY=display),
                                stderr=subprocess.DEVNULL)
    program = None
    settings = tempfile.mkdtemp(prefix="bench-atspi-settings-")
    try:
        session = dbus.SessionBus()
        address = None
        for _ in range(50):  # the launcher's own bus, not one the session bus would start without the display
            if session.name_has_owner("org.a11y.Bus"):
                a11y = session.get_object("org.a11y.Bus", "/org/a11y/bus")
                address = str(dbus.Interface(a11y, "org.a11y.Bus").GetAddress())
                break
            time.sleep(0.1)
        if not address:
            print("the AT-SPI bus did not start")
            return 1
        dbus.Interface(a11y, "org.freedesktop.DBus.Properties").Set("org.a11y.Status", "IsEnabled", True)
        # Settings in a folder of the test's own: the panels' own values, and the user's file left alone.
        environment = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
                           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_CONFIG_HOME=settings)
        program = subprocess.Popen([bench], env=environment)
        bus = dbus.bus.BusConnection(address)
        application = find_application(bus, time.time() + 30)
        if application is None:
            print("bench never appeared on the AT-SPI bus")
            return 1

        main_panel = snapshot(application)
        for _ in range(50):  # until the main panel is shown whole
            if find(main_panel, "push button", "Quit") is not None:
                break
            time.sleep(0.2)
            main_panel = snapshot(application)
        known = {window.path for window in application.children()}
        names = {label for _, _, label in main_panel}
        check("Input device: Loopback cable" in names, "the input device is not read out: %s" % sorted(names))
        check("Output device: Loopback cable" in names, "the output device is not read out")

        press(main_panel, "Function generator")
        generator = new_window(application, known)
        known.add(generator.path)
        generator_panel = snapshot(generator)
        check(find(generator_panel, "combo box", "Channel 1 waveform") is not None and
              find(generator_panel, "combo box", "Channel 2 waveform") is not None,
              "the waveform selectors are not named by their captions")
        combos = [label for _, role, label in generator_panel if role == "combo box"]
        check("Sine" not in combos, "a selector is named by its item: %s" % combos)
        charts = [label for _, role, label in generator_panel if role == "chart"]
        check("Channel 1 signal" in charts, "the generator's graphs are not named charts: %s" % charts)

        press(main_panel, "Oscilloscope")
        oscilloscope_panel = snapshot(new_window(application, known))
        readout = find(oscilloscope_panel, "text", "Channel 1 time per division")
        check(readout is not None, "the oscilloscope's time-per-division readout is not read-only text")
        if readout is not None:
            check(STATE_EDITABLE not in readout.states(), "the readout is announced as editable")
            check("org.a11y.atspi.Value" not in readout.interfaces(), "the readout offers a value to set")

        for node, role, label in main_panel + generator_panel + oscilloscope_panel:
            if role in ("push button", "combo box", "check box", "spin button", "text", "chart"):
                check(label != "", "a %s has no name (%s)" % (role, node.path))

        press(main_panel, "Quit")
        status = program.wait(timeout=15)
        check(status == 0, "bench ended with %d after Quit" % status)
    finally:
        if program is not None and program.poll() is None:
            program.kill()
        launcher.terminate()
        server.terminate()
        shutil.rmtree(settings, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
