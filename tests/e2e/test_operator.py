#!/usr/bin/env python3
"""The program as an operator uses it: a real window on a private X server, a
Modbus RTU module on a pseudo-terminal behind COM1, keyboard and mouse.

What the checks look at: the coil writes the module reports, whether the serial
device is held (its exclusive lock, probed from here), the "Ondrel" error boxes,
the process's end, and, under strace, what the program opens, creates and closes.

A press of a disabled button must do nothing. Nothing is observed directly for
"nothing", so each such press is followed by one that has a visible effect (a coil
write, the port being taken): the program handles input in order, so by the time
that effect shows, the earlier press has been handled, and any error box it had
raised would already exist.
"""

import os
import re
import sys
import time
import unittest

sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import frames  # noqa: E402
from harness import Session, end_on_sigterm, poll  # noqa: E402
from harness import STDERR_BROKEN_PIPE, STDERR_CLOSED  # noqa: E402

ERROR_CAPTION = "Ondrel"


class E2eCase(unittest.TestCase):
    def assert_quiet(self, session):
        """No error box exists and the module saw no write that no check took."""
        self.assertEqual(session.display.windows(ERROR_CAPTION, visible=False), [])
        self.assertEqual(session.peer.pending(), [])

    def dismiss_error(self, session, app):
        """An "Ondrel" box is up; Enter closes it and the dialog goes on."""
        box = session.display.wait_window(ERROR_CAPTION)
        session.display.activate(box)
        session.display.keys("Return")
        session.display.wait_no_window(ERROR_CAPTION)
        self.assertIsNone(app.proc.poll(), "Enter on the error box ended the program")
        session.display.activate(app.window)

    @staticmethod
    def enter_step1_and_press_open(display):
        """With the focus in the port box: address 1, 9600 baud, then "Open COM"."""
        display.keys("Tab")
        display.type("1")                   # the address box comes first,
        display.keys("Tab")
        display.type("9600")                # then the baud rate above it
        display.keys("Tab", "space")        # "Open COM" has the focus

    def fail_to_open_com2(self, session, app):
        """"COM2:" names a device that does not exist: a box, the port not taken."""
        app.click("port")
        session.display.keys("Down", "Down")    # "COM1:", then "COM2:"
        self.enter_step1_and_press_open(session.display)
        self.dismiss_error(session, app)
        self.assertFalse(session.peer.held())

    @staticmethod
    def open_com1_after_a_failure(session, app):
        """Back from "COM2:" to "COM1:" in the port box, and "Open COM"."""
        app.click("port")
        session.display.keys("Up")
        app.click("open")
        session.peer.wait_held()

    def write_to_a_silent_unit(self, session, app):
        """Unit 2 does not answer: no coil changes, a box, and the dialog goes on."""
        app.focus_entry("address", "2")
        app.focus_entry("total", "32")
        app.focus_entry("channel", "10")
        app.click("on")
        self.dismiss_error(session, app)
        self.assertEqual(session.peer.pending(), [])

    def open_com1_by_keyboard(self, session):
        """From the start state, where the port box has the focus."""
        session.display.keys("Down")        # first entry of the list: "COM1:"
        self.enter_step1_and_press_open(session.display)
        session.peer.wait_held()


class OperatorRoad(E2eCase):
    def test_open_write_close_with_keyboard_and_mouse(self):
        with Session() as s:
            app = s.start()
            d = s.display

            # Step 1: "COM1:" picked from the dropped list with the mouse.
            app.pick_port(0)
            self.enter_step1_and_press_open(d)
            s.peer.wait_held()

            # Step 2, by keyboard: channel "10" is hexadecimal, coil 16.
            app.focus_entry("total")
            d.type("32")
            d.keys("Tab")
            d.type("10")
            d.keys("Tab", "space")          # "On"
            s.peer.expect_coil(1, 16, 1)
            d.keys("Tab", "space")          # "Off"
            s.peer.expect_coil(1, 16, 0)
            d.keys("space")                 # the same button again: a second write
            s.peer.expect_coil(1, 16, 0)

            # And by mouse.
            app.click("on")
            s.peer.expect_coil(1, 16, 1)

            # "Open COM" is disabled while the port is open.
            app.click("open")
            app.click("off")
            s.peer.expect_coil(1, 16, 0)
            self.assert_quiet(s)
            self.assertTrue(s.peer.held())

            # A changed channel takes effect at the next press.
            app.focus_entry("channel", "1f")
            app.click("on")
            s.peer.expect_coil(1, 31, 1)

            # "Close COM" by mouse releases the port; then only "Open COM" answers.
            app.click("close")
            s.peer.wait_held(False)
            for button in ("on", "off", "close"):
                app.click(button)
            app.click("open")
            s.peer.wait_held()
            app.click("off")
            s.peer.expect_coil(1, 31, 0)
            self.assert_quiet(s)

            # "Close COM" by keyboard: Shift+Tab from the total box.
            app.focus_entry("total")
            d.keys("shift+Tab", "space")
            s.peer.wait_held(False)

            d.keys("Escape")
            self.assertEqual(app.wait_exit(), 0)
            self.assert_quiet(s)


class Failures(E2eCase):
    def test_failures_show_a_box_that_enter_dismisses(self):
        with Session(units=(1,)) as s:
            app = s.start()
            d = s.display

            # Before any open the library is given the handle 0 and refuses it.
            app.click("on")
            self.dismiss_error(s, app)

            self.fail_to_open_com2(s, app)
            self.assertIn("no-such-device-COM2", app.stderr())

            # "Open COM" stayed enabled.
            self.open_com1_after_a_failure(s, app)
            self.write_to_a_silent_unit(s, app)

            # Channel "20" is 32, not below 32 channels: the library refuses it.
            app.focus_entry("address", "1")
            app.focus_entry("channel", "20")
            app.click("on")
            self.dismiss_error(s, app)
            self.assertEqual(s.peer.pending(), [])

            # The buttons did not change: "On" and "Off" still write.
            app.focus_entry("channel", "10")
            app.click("on")
            s.peer.expect_coil(1, 16, 1)
            app.click("off")
            s.peer.expect_coil(1, 16, 0)
            self.assert_quiet(s)

            d.keys("Escape")
            self.assertEqual(app.wait_exit(), 0)


# --- The windows as the window manager shows them --------------------------------

# Frame width that openbox's default theme needs to show the caption "Ondrel"
# whole beside the title bar's icon and close button. Measured once under Xvfb
# from screenshots (import -window root) of a window titled "Ondrel" with that
# title bar, at frame widths from 62 to 102 px: at 90 px it reads "On...el", from
# 92 px on "Ondrel" whole.
CAPTION_FRAME_WIDTH = 92


class Windows(E2eCase):
    """The "Ondrel" box and the dialog as the window manager frames, places and
    stacks them."""

    @staticmethod
    def open_box(session, app, count=1):
        """"Open COM" with no port: the open fails and one more box comes up."""
        before = set(session.display.windows(ERROR_CAPTION))
        app.click("open")
        poll(f"{count} error boxes", lambda: len(session.display.windows(ERROR_CAPTION)) == count)
        new = [b for b in session.display.windows(ERROR_CAPTION) if b not in before]
        if len(new) != 1:
            raise AssertionError(f"{len(new)} new boxes")
        return new[0]

    def assert_centred(self, session, window):
        x, y, width, height = frames.frame(session.display, window)
        screen_width, screen_height = frames.screen_size(session.display)
        self.assertLessEqual(abs(2 * x + width - screen_width), 4, (x, y, width, height))
        self.assertLessEqual(abs(2 * y + height - screen_height), 4, (x, y, width, height))

    def assert_stacked(self, session, bottom_to_top):
        order = frames.stacking(session.display)
        places = [order.index(w) if w in order else -1 for w in bottom_to_top]
        self.assertEqual(places, sorted(places), f"stacking {order}, expected {bottom_to_top} in order")
        self.assertNotIn(-1, places)

    def test_box_title_bar_has_the_caption_and_close_only(self):
        with Session() as s:
            app = s.start()
            d = s.display
            box = self.open_box(s, app)
            actions = frames.allowed_actions(d, box)
            self.assertIn("_NET_WM_ACTION_CLOSE", actions)
            self.assertNotIn("_NET_WM_ACTION_MINIMIZE", actions)
            self.assertEqual({a for a in actions if a.startswith("_NET_WM_ACTION_MAXIMIZE")}, set())
            self.assertGreaterEqual(frames.frame(d, box)[2], CAPTION_FRAME_WIDTH)
            self.assert_centred(s, box)
            # The title bar's close button answers the box; the dialog goes on.
            d.run(["wmctrl", "-i", "-c", str(box)])
            d.wait_no_window(ERROR_CAPTION)
            self.assertIsNone(app.proc.poll())
            d.activate(app.window)
            d.keys("Escape")
            self.assertEqual(app.wait_exit(), 0)

    def test_boxes_stay_above_the_dialog(self):
        with Session() as s:
            app = s.start()
            d = s.display
            first = self.open_box(s, app)
            self.assert_stacked(s, [app.window, first])
            # A click on the dialog gives it the focus but leaves the box above it.
            app.click("baud")
            self.assertEqual(d.active_window(), app.window)
            self.assert_stacked(s, [app.window, first])
            # A second box, opened from the dialog while the first is up, is above both.
            second = self.open_box(s, app, count=2)
            self.assert_stacked(s, [app.window, first, second])
            app.click("baud")
            self.assert_stacked(s, [app.window, first, second])
            # Esc closes each box; then the dialog ends as usual.
            for box, left in ((second, 1), (first, 0)):
                d.activate(box)
                d.keys("Escape")
                poll(f"{left} boxes left", lambda left=left: len(d.windows(ERROR_CAPTION)) == left)
            self.assertIsNone(app.proc.poll())
            d.activate(app.window)
            d.keys("Escape")
            self.assertEqual(app.wait_exit(), 0)
            self.assert_quiet(s)

    def test_dialog_opens_centred_with_its_frame_and_stays(self):
        with Session() as s:
            app = s.start()
            d = s.display
            mapped = frames.frame(d, app.window)
            time.sleep(0.5)
            self.assertEqual(frames.frame(d, app.window), mapped, "the dialog moved after it was mapped")
            self.assert_centred(s, app.window)


class LostStderr(E2eCase):
    """With stderr closed, or a pipe nobody reads any more, the library's lines
    are lost and nothing else: every failure still shows its box, and the
    port, the writes and the end are as with a stderr."""

    def check_failures(self, stderr):
        with Session(units=(1,)) as s:
            app = s.start(stderr=stderr)
            d = s.display

            # Two failed opens, each with its box.
            self.fail_to_open_com2(s, app)
            app.click("open")
            self.dismiss_error(s, app)
            self.assertFalse(s.peer.held())

            self.open_com1_after_a_failure(s, app)
            self.write_to_a_silent_unit(s, app)

            app.focus_entry("address", "1")
            app.click("on")
            s.peer.expect_coil(1, 16, 1)
            self.assert_quiet(s)

            d.keys("Escape")
            self.assertEqual(app.wait_exit(), 0)


for _name, _stderr in [("closed", STDERR_CLOSED), ("broken_pipe", STDERR_BROKEN_PIPE)]:
    def _test(self, stderr=_stderr):
        self.check_failures(stderr)
    setattr(LostStderr, f"test_failures_show_boxes_with_stderr_{_name}", _test)


# --- Ending the program ---------------------------------------------------------

class Call:
    """One traced system call with the stack it was made from (strace -k)."""

    def __init__(self, name, args, result):
        self.name, self.args, self.result = name, args, result
        self.stack = []

    def __repr__(self):
        return f"{self.name}({self.args}) = {self.result}" + "".join(
            "\n    " + frame for frame in self.stack[:6])


def parse_trace(path):
    """The traced calls, split calls joined, each with its stack."""
    pending = {}
    calls = []
    last = None
    line_re = re.compile(r"^(\d+)\s+(.*)$")
    with open(path, errors="replace") as trace:
        for raw in trace:
            raw = raw.rstrip("\n")
            if raw.startswith(" > "):
                if last is not None:
                    last.stack.append(raw[3:])
                continue
            last = None
            m = line_re.match(raw)
            if not m:
                continue
            pid, text = m.groups()
            if text.endswith("<unfinished ...>"):
                pending[pid] = text[: -len("<unfinished ...>")]
                continue
            resumed = re.match(r"^<\.\.\. \w+ resumed>(.*)$", text)
            if resumed:
                text = pending.pop(pid, "") + resumed.group(1)
            call = re.match(r"^(\w+)\((.*)\)\s+=\s+(.*)$", text)
            if call:
                last = Call(*call.groups())
                calls.append(last)
    return calls


OPEN_CALLS = {"open", "openat", "openat2", "creat"}
CHANGE_CALLS = {"mkdir", "mkdirat", "rename", "renameat", "renameat2", "link", "linkat",
                "symlink", "symlinkat", "unlink", "unlinkat", "truncate"}
WRITE_FLAGS = re.compile(r"\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b")
# The frame of the C library's exit, which runs the static destructors.
EXIT_FRAME = re.compile(r"\((exit|__run_exit_handlers)\+0x")


def result_path(result):
    """The path strace -y gives for a returned descriptor: '5</dev/pts/3>'."""
    m = re.match(r"^\d+<(.*)>", result)
    return m.group(1) if m else None


def writes_file(call, device, home):
    """Whether a successful call opened a file for writing or changed a folder,
    beyond the serial device and what allowed_write lets the window system do."""
    if call.result.startswith("-1"):
        return False
    if call.name in OPEN_CALLS:
        if call.name != "creat" and not WRITE_FLAGS.search(call.args):
            return False
        path = result_path(call.result)
        return path != device and not allowed_write(path, home)
    if call.name in CHANGE_CALLS:
        named = re.search(r'"([^"]*)"', call.args)
        return not (named and allowed_write(named.group(1), home))
    return False


def files_under(root):
    found = []
    for folder, dirs, files in os.walk(root):
        found += [os.path.join(folder, name) for name in dirs + files]
    return sorted(found)


def ends(keys=None, focus=None, wm_close=False):
    def act(session, app):
        if focus:
            app.focus_entry(focus)
        if keys:
            session.display.keys(keys)
        if wm_close:
            session.display.run(["wmctrl", "-c", "Arvolt"])
    return act


# (name, open the port first, how the operator ends the dialog)
ENDINGS = [
    ("escape", True, ends(keys="Escape")),
    ("enter_in_entry_box", True, ends(focus="address", keys="Return")),
    ("enter_in_port_box_at_start", False, ends(keys="Return")),
    ("window_manager_close", True, ends(wm_close=True)),
]


class Endings(E2eCase):
    """Each way out ends the process; with the port open it makes no close call:
    strace -k shows no close of the device's descriptor made from uart_Close or
    before the C library's exit began (the library may let go of what it holds
    while the process exits); and the program writes, creates and removes no file."""

    def check_ending(self, open_port, act):
        with Session() as s:
            trace = os.path.join(s.workdir, "trace")
            app = s.start(trace=trace)
            if open_port:
                self.open_com1_by_keyboard(s)
            act(s, app)
            status = app.wait_exit()
            self.assert_quiet(s)

            calls = parse_trace(trace)
            self.assertTrue(calls, "empty trace")
            device = s.peer.slave
            opened = [c for c in calls if c.name in OPEN_CALLS and result_path(c.result) == device]
            self.assertEqual(len(opened), 1 if open_port else 0, opened)
            # The library may release what it holds as the process exits; what
            # must not happen is a close made while the program still runs.
            closed = [c for c in calls if c.name == "close" and f"<{device}>" in c.args]
            early = [c for c in closed if any("uart_Close" in f for f in c.stack)
                     or not any(EXIT_FRAME.search(f) for f in c.stack)]
            self.assertEqual(early, [], "the port was closed on the way out")

            written = [c for c in calls if writes_file(c, device, app.home)]
            self.assertEqual(written, [], "the program wrote to the file system")
            left = [f for f in files_under(app.home) if not allowed_write(f, app.home)]
            self.assertEqual(left, [], "the program left files in its home")
            self.assertEqual(status, 0)


def allowed_write(path, home):
    """What the window system may open for writing, none of it the program's:
    /dev/null (the D-Bus client library points a child's standard descriptors
    there), and fontconfig's cache, which it rebuilds in the user's cache folder
    when the system's copy is stale for the installed fonts."""
    if path == "/dev/null":
        return True
    fontconfig = os.path.join(home, ".cache", "fontconfig")
    return path is not None and (path == fontconfig or path.startswith(fontconfig + os.sep)
                                 or path in (os.path.join(home, ".cache"), home))


for _name, _open, _act in ENDINGS:
    def _test(self, open_port=_open, act=_act):
        self.check_ending(open_port, act)
    setattr(Endings, f"test_{_name}", _test)


def test_ids():
    loader = unittest.TestLoader()
    suite = loader.loadTestsFromModule(sys.modules[__name__])
    ids = []
    stack = [suite]
    while stack:
        item = stack.pop()
        if isinstance(item, unittest.TestSuite):
            stack.extend(item)
        else:
            ids.append(item.id().split(".", 1)[1])
    return sorted(ids)


if __name__ == "__main__":
    if sys.argv[1:] == ["--list"]:
        print(";".join(test_ids()))
        sys.exit(0)
    end_on_sigterm()
    unittest.main(verbosity=2)
