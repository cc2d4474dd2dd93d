"""What a screen reader finds of the running clock through AT-SPI.

Usage: accessibility.py PID SECONDS DATE... [--shift=SECONDS] [--minute=TURNS] [--act]
Finds the application of the process PID within SECONDS and checks its window, which holds the
time, the date and the photograph in that order (the order of the Tab key), each named and
described by what its action does, and the captions' text; the date caption must read one of the
DATEs. With --minute it also listens, with the keyboard on the time, through the next TURNS
minute turns: each must be announced once in the way Orca speaks it, as a new name and as a new
text, and nothing in between. With --act it runs each part's action, sees its dialog open and
cancels it, all through AT-SPI. The clock's time is the reader's shifted by --shift seconds.
"""

import datetime
import re
import sys
import time

import pyatspi
from gi.repository import GLib

TIME = re.compile(r"^(AM|PM) \d\d:\d\d$")
# The window's parts in the order Tab visits them, and the role of each.
PARTS = [("time", pyatspi.ROLE_STATUS_BAR), ("date", pyatspi.ROLE_STATUS_BAR), ("photograph", pyatspi.ROLE_IMAGE)]
# What Orca 43 speaks when the object that has the keyboard changes by itself: not its new name,
# which Qt 6.4 sends as the object itself, nor a text that no key typed, but the object again,
# as it speaks it with the keyboard on it, when its value changes. Of these roles it then speaks
# the name; of a label, nothing.
SPOKEN_BY_NAME = {pyatspi.ROLE_STATUS_BAR}
# The roles whose description Orca 43 never speaks.
UNDESCRIBED = {pyatspi.ROLE_LABEL}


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


def parts_of(window, tree):
    """The window's children, which must be the parts in Tab order, each described by its action."""
    children = [c for c in window if c]
    roles = [c.getRole() for c in children]
    if roles != [role for _, role in PARTS]:
        fail(f"expected the window to hold {[what for what, _ in PARTS]} in that order; the tree is:\n{tree}")
    for (what, _), child in zip(PARTS, children):
        if child.getRole() in UNDESCRIBED:
            fail(f"expected the {what} in a role whose description a screen reader speaks; it is {child.getRoleName()}")
        action, index = press_action(child, what)
        if child.description != action.getDescription(index):
            fail(f"expected the {what} to be described by what its action does, {action.getDescription(index)!r};"
                 f" it is described {child.description!r}")
    return children


def every_node(node):
    yield node
    for child in node:
        if child:
            yield from every_node(child)


def check_names(application, tree):
    unnamed = [f"{n.getRoleName()} described {n.description!r}" for n in every_node(application) if not n.name]
    if unnamed:
        fail(f"expected a name on every node; these have none: {unnamed}; the tree is:\n{tree}")


def press_action(node, what):
    """The index of the node's press action, which must say what it does."""
    try:
        action = node.queryAction()
    except NotImplementedError:
        fail(f"expected the {what} to offer actions; it offers no action interface")
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail(f"expected the {what} to offer the press action; it offers {names}")
    index = names.index("Press")
    if not action.getDescription(index):
        fail(f"expected the {what}'s press action to say what it does; its description is empty")
    return action, index


def wait_for(what, seconds, found):
    deadline = time.monotonic() + seconds
    while True:
        result = found()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(0.1)


def dialogs_of(application, window):
    """The application's windows other than the clock's. A dialog that closes while it is looked at
    is gone from the bus between the list and the question of its role: it is left out."""
    found = []
    for w in application:
        try:
            if w and w != window and w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME):
                found.append(w)
        except GLib.GError:
            continue
    return found


def act(application, window, parts, seconds):
    """Runs each part's press action and cancels the dialog it opens through its Cancel button."""
    for what, node, title in parts:
        action, index = press_action(node, what)
        print(f"{what}: press action, {action.getDescription(index)!r}")
        action.doAction(index)
        dialog = wait_for(title, seconds, lambda: [d for d in dialogs_of(application, window) if d.name.startswith(title)])
        if not dialog:
            seen = [d.name for d in dialogs_of(application, window)]
            fail(f"expected the {what}'s action to open the \"{title}\" dialog within {seconds}s; dialogs seen: {seen}")
        dialog = dialog[0]
        cancel = [n for n in every_node(dialog) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "Cancel"]
        if len(cancel) != 1:
            fail(f"expected one Cancel button in the \"{title}\" dialog; the tree is:\n{describe(dialog)}")
        button, button_index = press_action(cancel[0], f"{title} dialog's Cancel button")
        button.doAction(button_index)
        if not wait_for("closed", seconds, lambda: not dialogs_of(application, window)):
            fail(f"expected the \"{title}\" dialog to close after its Cancel button's action")
        print(f"{what}: the \"{title}\" dialog opened and was cancelled")


# Seconds the clock's time is shifted from the reader's, as libfaketime shifts it.
SHIFT = next((int(a.split("=", 1)[1]) for a in sys.argv if a.startswith("--shift=")), 0)


def clock_time():
    """The time as the caption should read it, in the zone of the TZ variable."""
    return time.strftime("%p %I:%M", time.localtime(time.time() + SHIFT))


def minute_after(shown):
    """The time caption's text a minute after it read shown, "AM 11:59" -> "PM 12:00"."""
    moment = datetime.datetime.strptime(shown, "%p %I:%M") + datetime.timedelta(minutes=1)
    return moment.strftime("%p %I:%M")


def listen_through_turns(time_caption, date_caption, first, turns):
    """Listens as Orca 43 does, with the keyboard on the time, from now until two seconds after
    the TURNS-th minute turn: each turn must be spoken once, and nothing between the turns or
    after the last one. Orca speaks the time again when its value changes to another while it has
    the keyboard. Each turn must also come once as a new name, and once as a new text: the old
    text removed, the new one inserted."""
    if not time_caption.getState().contains(pyatspi.STATE_FOCUSED):
        fail("expected the time caption to have the keyboard when the clock starts")
    if time_caption.getRole() not in SPOKEN_BY_NAME:
        fail(f"expected the time caption in a role that a screen reader speaks by its name; it is {time_caption.getRoleName()}")
    try:
        value = time_caption.queryValue()
    except NotImplementedError:
        fail("expected the time caption to have a value, whose change a screen reader speaks")
    last = [value.currentValue]
    spoken = []
    names = []
    texts = []

    def on_value(event):
        if event.source != time_caption:
            return
        current = event.source.queryValue().currentValue
        if event.source.getState().contains(pyatspi.STATE_FOCUSED) and current != last[0]:
            spoken.append((event.source.name, clock_time()))
            if len(spoken) == turns:
                GLib.timeout_add_seconds(2, pyatspi.Registry.stop)
        last[0] = current

    def on_name(event):
        if event.source in (time_caption, date_caption):
            names.append((event.source == time_caption, event.source.name))

    def on_text(event):
        if event.source in (time_caption, date_caption):
            texts.append((event.source == time_caption, event.type.minor, event.detail1, event.any_data))

    pyatspi.Registry.registerEventListener(on_value, "object:property-change:accessible-value")
    pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
    pyatspi.Registry.registerEventListener(on_text, "object:text-changed")
    GLib.timeout_add_seconds(62 * turns + 5, pyatspi.Registry.stop)
    pyatspi.Registry.start()
    expected = []
    shown = first
    for _ in range(turns):
        expected.append(minute_after(shown))
        shown = expected[-1]
    heard = [name for name, _ in spoken]
    if heard != expected:
        fail(f"expected the time caption to be spoken as {expected}, once each, after {first!r}; it was spoken"
             f" {spoken} (what, at the reader's clock)")
    for name, now in spoken:
        if name != now:
            fail(f"expected each minute spoken as it turns; {name!r} was spoken at {now!r}")
    if names != [(True, name) for name in expected]:
        fail(f"expected one name announcement of the time a turn, {expected}; heard {names}")
    changes = []
    shown = first
    for name in expected:
        changes += [(True, "delete", 0, shown), (True, "insert", 0, name)]
        shown = name
    if texts != changes:
        fail(f"expected the time caption's text to change once a turn, {changes}; heard {texts}")
    print(f"heard the time turn from {first!r} through {expected}, each spoken once and nothing between")


def main():
    pid, seconds = int(sys.argv[1]), float(sys.argv[2])
    dates = [a for a in sys.argv[3:] if not a.startswith("--")]
    application = find_application(pid, seconds)
    tree = describe(application)
    print(tree, end="")

    windows = [w for w in application if w]
    if len(windows) != 1 or windows[0].getRole() != pyatspi.ROLE_FRAME or windows[0].name != "Sorvane":
        fail(f"expected one frame named 'Sorvane'; the tree is:\n{tree}")
    window = windows[0]

    time_caption, date_caption, photograph = parts_of(window, tree)
    check_names(application, tree)
    if photograph.name not in ("Photograph", "写真"):
        fail(f"expected the photograph, which shows no picture, to be named 'Photograph'; it is {photograph.name!r}")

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
    text = date_caption.queryText()
    if text.getText(0, -1) != date_caption.name or text.characterCount != len(date_caption.name):
        fail(f"expected the date caption's text to read {date_caption.name!r}; it reads {text.getText(0, -1)!r}")
    turns = [int(a.split("=", 1)[1]) for a in sys.argv if a.startswith("--minute=")]
    if turns:
        listen_through_turns(time_caption, date_caption, name, turns[0])
    if "--act" in sys.argv:
        act(application, window, [("time", time_caption, "Select Color"), ("date", date_caption, "Select Font"),
                                  ("photograph", photograph, "Open")], seconds)


main()
