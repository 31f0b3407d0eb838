#!/usr/bin/python3
"""Starts bench on an X server of its own with the AT-SPI bus and reads its accessibility tree as a
screen reader does: the main panel's device names with their captions; the function generator's
waveform selectors named by their captions (not by the item shown) and telling the item shown as
their description, as every selector does, and announcing a new item as a change of it; the oscilloscope's readouts as read-only text without a
value to step; every control and graph named, every graph described, the analyser's with its marker readout
while markers show. The commands are pressed
through AT-SPI actions; Start / Stop's one action, Toggle, starts and stops the function generator;
Quit must end the program with status 0. Run inside dbus-run-session; exits 77 when a tool is
missing."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import dbus
    import dbus.mainloop.glib
    from gi.repository import GLib
except ImportError:
    print("python3-dbus or python3-gi is not installed")
    sys.exit(77)

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
ACCESSIBLE = "org.a11y.atspi.Accessible"
STATE_CHECKED = 4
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
    def description(self):
        return str(self.prop("Description"))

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

    def actions(self):
        count = int(self.call("org.freedesktop.DBus.Properties", "Get", "org.a11y.atspi.Action", "NActions"))
        return [str(self.call("org.a11y.atspi.Action", "GetName", dbus.Int32(i))) for i in range(count)]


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


def find_named(nodes, name):
    for node, _, label in nodes:
        if label == name:
            return node
    return None


def wait_for(condition, seconds=5):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def check_toggle_runs(start_stop, state, running):
    """Start / Stop's Toggle, then the button checked and both it and the state label telling the state."""
    start_stop.press()
    word = "Running" if running else "Stopped"
    check(wait_for(lambda: state.description == word), "after Toggle the state label tells %r, not %s"
          % (state.description, word))
    check(start_stop.description == word, "after Toggle Start / Stop tells %r, not %s" % (start_stop.description, word))
    check((STATE_CHECKED in start_stop.states()) == running, "after Toggle Start / Stop is %schecked"
          % ("not " if running else ""))


def check_marker_readout(analyser_panel, events):
    """The analyser's markers, turned on through their menu items: the channel 1 chart tells the marker readout
    line for line after what it told before, announces the change, and follows the second marker coming on."""
    spectrum = find(analyser_panel, "chart", "Channel 1 power spectrum")
    markers = find(analyser_panel, "menu item", "Markers on/off")
    second = find(analyser_panel, "menu item", "Second marker on/off")
    check(spectrum is not None and markers is not None and second is not None,
          "no channel 1 spectrum chart, or no Markers on/off and Second marker on/off menu items")
    if spectrum is None or markers is None or second is None:
        return
    told = spectrum.description
    check(told != "" and "M1 " not in told, "before the markers the chart tells %r" % told)
    before = events.count("PropertyChange", "accessible-description", spectrum.path)
    markers.press()
    events.serve(5, lambda: events.count("PropertyChange", "accessible-description", spectrum.path) > before)
    check(events.count("PropertyChange", "accessible-description", spectrum.path) > before,
          "the marker readout coming on was not announced")
    lines = spectrum.description.split("\n")
    check(len(lines) == 3 and lines[1].startswith("M1 ") and lines[2].startswith("Noise at M1 "),
          "with markers on the chart tells %r" % lines)
    second.press()
    check(wait_for(lambda: [line.split("  ")[0] for line in spectrum.description.split("\n")[1:]] ==
                   ["M1", "M2", "Δ", "Noise at M2"]),
          "with the second marker the chart tells %r" % spectrum.description)


class Events:
    """The accessibility bus's object events, as a screen reader registers for and receives them."""

    def __init__(self, bus, names):
        self.received = []
        bus.add_signal_receiver(self._receive, dbus_interface="org.a11y.atspi.Event.Object", member_keyword="member",
                                path_keyword="path")
        registry = dbus.Interface(bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/registry"),
                                  "org.a11y.atspi.Registry")
        for name in names:
            registry.RegisterEvent(name, dbus.Array([], signature="s"), "")

    def _receive(self, detail, *_, member=None, path=None):
        self.received.append((str(member), str(detail), str(path)))

    def serve(self, seconds, until=lambda: False):
        deadline = time.time() + seconds
        while time.time() < deadline and not until():
            while GLib.MainContext.default().iteration(False):
                pass
            time.sleep(0.02)

    def count(self, member, detail, path):
        return self.received.count((member, detail, path))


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
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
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
        bus = dbus.bus.BusConnection(address)
        events = Events(bus, ["object:property-change:accessible-description"])
        program = subprocess.Popen([bench], env=environment)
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
        waveform = find(generator_panel, "combo box", "Channel 1 waveform")
        if waveform is not None:
            check(waveform.description == "Sine", "the waveform selector tells %r, not its item" % waveform.description)
            # The next item chosen from the keyboard: the description follows, and says so.
            waveform.call("org.a11y.atspi.Component", "GrabFocus")
            time.sleep(0.3)
            before = events.count("PropertyChange", "accessible-description", waveform.path)
            subprocess.call(["xdotool", "key", "Down"], env=dict(os.environ, DISPLAY=display))
            events.serve(5, lambda: events.count("PropertyChange", "accessible-description", waveform.path) > before)
            check(waveform.description == "Triangle", "after Down the waveform selector tells %r" % waveform.description)
            check(events.count("PropertyChange", "accessible-description", waveform.path) > before,
                  "the waveform selector's new item was not announced")
            subprocess.call(["xdotool", "key", "Up"], env=dict(os.environ, DISPLAY=display))

        start_stop = find_named(generator_panel, "Start / Stop")
        state = find_named(generator_panel, "Generator state: Stopped")
        check(start_stop is not None and state is not None, "no Start / Stop or no state label")
        if start_stop is not None and state is not None:
            check(start_stop.actions()[:1] == ["Toggle"], "Start / Stop's first action is not Toggle: %s"
                  % start_stop.actions())
            check_toggle_runs(start_stop, state, True)
            check_toggle_runs(start_stop, state, False)

        press(main_panel, "Oscilloscope")
        oscilloscope = new_window(application, known)
        known.add(oscilloscope.path)
        oscilloscope_panel = snapshot(oscilloscope)
        readout = find(oscilloscope_panel, "text", "Channel 1 time per division")
        check(readout is not None, "the oscilloscope's time-per-division readout is not read-only text")
        if readout is not None:
            check(STATE_EDITABLE not in readout.states(), "the readout is announced as editable")
            check("org.a11y.atspi.Value" not in readout.interfaces(), "the readout offers a value to set")

        press(main_panel, "Spectrum analyser")
        analyser = new_window(application, known)
        known.add(analyser.path)
        analyser_panel = snapshot(analyser)
        check_marker_readout(analyser_panel, events)

        for node, role, label in main_panel + generator_panel + oscilloscope_panel + analyser_panel:
            if role in ("push button", "combo box", "check box", "spin button", "text", "chart"):
                check(label != "", "a %s has no name (%s)" % (role, node.path))
            if role in ("combo box", "chart"):
                check(node.description != "", "the %s %r has no description" % (role, label))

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
