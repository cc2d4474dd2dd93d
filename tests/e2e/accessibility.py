"""What a screen reader finds of the running clock through AT-SPI.

Usage: accessibility.py PID SECONDS DATE... [--minute]
Finds the application of the process PID within SECONDS and checks its window, captions and
photograph; the date caption must read one of the DATEs. With --minute it also waits, up to
70 seconds, for the time caption to announce the next minute, once.
"""

import re
import sys
import time

import pyatspi
from gi.repository import GLib

TIME = re.compile(r"^(AM|PM) \d\d:\d\d$")
TIME_TIP = "ダブルクリックで色を変更できるよ"
DATE_TIP = "ダブルクリックでフォントを変更できるよ"
IMAGE_TIP = "ダブルクリックで画像を変更できるよ"


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def describe(node, depth=0):
    text = f"{'  ' * depth}{node.getRoleName()} {node.name!r} {node.description!r}\n"
    return text + "".join(describe(child, depth + 1) for child in node if child)


def find_application(pid, seconds):
    desktop = pyatspi.Registry.getDesktop(0)
    deadline = time.monotonic() + seconds
    while True:
        for application in desktop:
            # An application's window appears a moment after the application itself.
            if application and application.get_process_id() == pid and application.childCount > 0:
                return application
        if time.monotonic() > deadline:
            seen = [f"{a.name} ({a.get_process_id()})" for a in desktop if a]
            fail(f"expected process {pid} on the accessibility bus within {seconds}s; applications seen: {seen}")
        time.sleep(0.1)


def child_with(node, role, description, tree):
    found = [c for c in node if c and c.getRole() == role and c.description == description]
    if len(found) != 1:
        fail(f"expected one {pyatspi.ROLE_NAMES.get(role, role)} described {description!r} in the window;"
             f" the tree is:\n{tree}")
    return found[0]


def clock_time():
    """The time as the caption should read it, in the zone of the TZ variable."""
    return time.strftime("%p %I:%M")


def wait_for_next_minute(time_caption, date_caption, first):
    """Listens as a screen reader does for the captions' new names, from the next minute's
    change until two seconds later: twenty ticks that must not announce it again."""
    heard = []

    def on_name(event):
        if event.source in (time_caption, date_caption):
            heard.append((event.source == time_caption, event.source.name, clock_time()))
            if len(heard) == 1:
                GLib.timeout_add_seconds(2, pyatspi.Registry.stop)

    pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
    GLib.timeout_add_seconds(70, pyatspi.Registry.stop)
    pyatspi.Registry.start()
    if not heard:
        fail(f"expected the time caption to announce the next minute within 70s; it still reads {time_caption.name!r}")
    is_time, name, now = heard[0]
    if not is_time or name != now or name == first:
        fail(f"expected the time caption to announce {now!r} after {first!r}; heard {heard}")
    if len(heard) != 1:
        fail(f"expected one announcement for the minute's change; heard {heard}")
    print(f"heard the time change from {first!r} to {name!r}, once")


def main():
    pid, seconds = int(sys.argv[1]), float(sys.argv[2])
    dates = [a for a in sys.argv[3:] if a != "--minute"]
    application = find_application(pid, seconds)
    tree = describe(application)
    print(tree, end="")

    windows = [w for w in application if w]
    if len(windows) != 1 or windows[0].getRole() != pyatspi.ROLE_FRAME or windows[0].name != "Sorvane":
        fail(f"expected one frame named 'Sorvane'; the tree is:\n{tree}")
    window = windows[0]

    time_caption = child_with(window, pyatspi.ROLE_LABEL, TIME_TIP, tree)
    date_caption = child_with(window, pyatspi.ROLE_LABEL, DATE_TIP, tree)
    child_with(window, pyatspi.ROLE_IMAGE, IMAGE_TIP, tree)

    # The first tick writes the time a tenth of a second after the start.
    deadline = time.monotonic() + seconds
    while True:
        before = clock_time()
        name = time_caption.name
        if TIME.match(name) or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    if name not in (before, clock_time()):
        fail(f"expected the time caption to read the time, {before!r}; it reads {name!r}")
    if date_caption.name not in dates:
        fail(f"expected the date caption to read one of {dates}; it reads {date_caption.name!r}")
    if "--minute" in sys.argv:
        wait_for_next_minute(time_caption, date_caption, name)


main()
