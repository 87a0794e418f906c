#!/usr/bin/python3
"""Finds a widget of a running program through the accessibility bus (AT-SPI)
and prints where it is or what it shows, for the smoke scripts.

Run with Debian's /usr/bin/python3 (it has pyatspi); the session bus and the
accessibility bus must run and the program must have started with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 (AtspiSteps.sh sets all of this up).

  atspi_find.py [options] ROLE NAME

ROLE is the AT-SPI role name ("push button", "menu item", "check box",
"text", "label", "combo box", "tree", "table cell", "dialog", "frame", ...,
or "*" for any); NAME is the accessible name (a widget's accessible name,
else its text), matched exactly unless --contains is given.

Options:
  --app NAME      the application (default: "Lumari Reports")
  --contains      NAME matches any part of the name
  --index N       the N-th match (0 = first, the default), in tree order
  --wait SECS     wait up to SECS seconds for the widget (default 10)
  --showing       only widgets that are showing on screen
  --print WHAT    what to print (default "centre"):
                    centre  "x y", the middle of the widget on the screen
                    extents "x y width height" on the screen
                    text    the widget's text (its text interface, else its name)
                    value   the numeric value (spin boxes, scroll bars)
                    count   the number of matches (no waiting, 0 when none)
  --dump          print the whole tree of the application (role, name,
                  extents), indented; ROLE and NAME are not given then

Exit status: 0 found, 1 not found within the wait, 2 bad use.
"""

import sys
import time

try:
    import pyatspi
except ImportError:
    sys.stderr.write("atspi_find.py: pyatspi is missing (run with /usr/bin/python3)\n")
    sys.exit(2)


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def walk(node, depth=0):
    """Tree order, depth first; nodes that vanish while walking are skipped."""
    if node is None:
        return
    yield node, depth
    try:
        count = node.childCount
    except Exception:
        return
    # Huge tables (thousands of cells) would make every search slow.
    for i in range(min(count, 2000)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, -1)
    except Exception:
        return node.name or ""


def matches(app, role, name, contains, only_showing):
    found = []
    for node, _ in walk(app):
        try:
            if role != "*" and node.getRoleName() != role:
                continue
            n = node.name or ""
            if (name in n) if contains else (n == name):
                if only_showing and not showing(node):
                    continue
                found.append(node)
        except Exception:
            continue
    return found


def main(argv):
    app_name = "Lumari Reports"
    contains = only_showing = dump = False
    index, wait, what = 0, 10.0, "centre"
    rest = []
    args = list(argv)
    try:
        while args:
            a = args.pop(0)
            if a == "--app":
                app_name = args.pop(0)
            elif a == "--contains":
                contains = True
            elif a == "--index":
                index = int(args.pop(0))
            elif a == "--wait":
                wait = float(args.pop(0))
            elif a == "--showing":
                only_showing = True
            elif a == "--print":
                what = args.pop(0)
            elif a == "--dump":
                dump = True
            else:
                rest.append(a)
    except (IndexError, ValueError):
        sys.stderr.write(__doc__)
        return 2
    if (not dump and len(rest) != 2) or what not in ("centre", "extents", "text", "value", "count"):
        sys.stderr.write(__doc__)
        return 2

    deadline = time.time() + wait
    while True:
        app = app_named(app_name)
        if dump:
            if app is not None:
                for node, depth in walk(app):
                    try:
                        x, y, w, h = extents(node)
                    except Exception:
                        x = y = w = h = -1
                    try:
                        print("%s%s '%s' %d,%d %dx%d%s" % ("  " * depth, node.getRoleName(), node.name or "",
                                                          x, y, w, h, "" if showing(node) else " (hidden)"))
                    except Exception:
                        pass
                return 0
        elif app is not None:
            found = matches(app, rest[0], rest[1], contains, only_showing)
            if what == "count":
                print(len(found))
                return 0
            if index < len(found):
                node = found[index]
                if what == "text":
                    print(text_of(node))
                elif what == "value":
                    print(node.queryValue().currentValue)
                else:
                    x, y, w, h = extents(node)
                    print("%d %d %d %d" % (x, y, w, h) if what == "extents" else "%d %d" % (x + w // 2, y + h // 2))
                return 0
        elif what == "count":
            print(0)
            return 0
        if time.time() >= deadline:
            sys.stderr.write("atspi_find.py: no %s '%s' in '%s'\n" % (rest[0] if rest else "application",
                                                                  rest[1] if rest else "", app_name))
            return 1
        time.sleep(0.3)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
