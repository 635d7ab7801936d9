#!/usr/bin/python3
"""Reads an application's accessibility tree over AT-SPI, as a screen reader does.

  atspi_probe.py tree PID          one line per element, depth first:
                                   depth TAB role TAB name TAB description TAB states
  atspi_probe.py press PID NAME    runs the first action of the first element named NAME
                                   that has one; prints "pressed" (exit 1 when there is none)
  atspi_probe.py focus PID SECONDS prints "listening", then "focus TAB name" for each element
                                   of the application that takes the focus, for SECONDS

Exit status 3 when the application does not show up on the accessibility bus.
"""
import sys
import time

try:
    import pyatspi
except ImportError:
    print("python3-pyatspi is not installed", file=sys.stderr)
    sys.exit(4)

LIMIT = 2000  # elements read at most: a runaway tree ends the probe instead of hanging it


def application(pid):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


def walk(node, depth=0, seen=None):
    seen = [0] if seen is None else seen
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        seen[0] += 1
        if seen[0] > LIMIT:
            return
        yield depth, child
        yield from walk(child, depth + 1, seen)


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def listen(pid, seconds):
    from gi.repository import GLib

    def focused(event):
        try:
            if event.detail1 == 1 and event.source.get_process_id() == pid:
                print("focus\t" + clean(event.source.name), flush=True)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(focused, "object:state-changed:focused")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    GLib.idle_add(lambda: print("listening", flush=True) and False)
    pyatspi.Registry.start()
    return 0


def main(argv):
    if len(argv) < 3 or argv[1] not in ("tree", "press", "focus"):
        print(__doc__, file=sys.stderr)
        return 2
    app = application(int(argv[2]))
    if app is None:
        print("application not on the accessibility bus", file=sys.stderr)
        return 3
    if argv[1] == "tree":
        for depth, node in walk(app):
            states = node.getState().getStates()
            names = ",".join(sorted(pyatspi.stateToString(s) for s in states))
            print("\t".join([str(depth), node.getRoleName(), clean(node.name), clean(node.description), names]))
        return 0
    if argv[1] == "focus":
        return listen(int(argv[2]), float(argv[3]) if len(argv) > 3 else 5)
    wanted = argv[3] if len(argv) > 3 else ""
    for _, node in walk(app):
        if node.name != wanted:
            continue
        try:
            action = node.queryAction()
        except NotImplementedError:
            continue
        if action.nActions > 0:
            action.doAction(0)
            print("pressed")
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
