"""Drives the program as an operator does: a private X server with a window
manager, a Modbus RTU peer on a pseudo-terminal, and keyboard and mouse input
through xdotool.

Every process started here runs in a session of its own and is ended by the
harness through its process group, also when a check fails. Every wait polls
for the state it needs, with a bound.
"""

import contextlib
import errno
import fcntl
import functools
import os
import queue
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# Size of the dialog's client area in dialog units, from its template.
DIALOG_DU = (299, 126)

# Control rectangles in dialog units (x, y, width, height), from the template.
# The port box's height there is the dropped list's; its field is one line.
CONTROLS = {
    "port": (57, 38, 67, 12),
    "address": (57, 84, 66, 14),
    "baud": (57, 62, 66, 14),
    "open": (18, 106, 50, 14),
    "close": (80, 106, 50, 14),
    "total": (231, 59, 56, 14),
    "channel": (231, 84, 57, 14),
    "on": (172, 106, 50, 14),
    "off": (234, 106, 50, 14),
}

STEP = 0.02          # polling interval, seconds
WAIT = 20.0          # default bound of a wait for a state, seconds
CALL_TIMEOUT = 10.0  # bound of one helper command (xdotool, wmctrl)


class HarnessError(AssertionError):
    pass


def poll(what, predicate, timeout=WAIT, step=STEP):
    """Calls predicate until it gives a true value, which it returns; fails
    naming `what` once `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(step)


def end_on_sigterm():
    """Turns SIGTERM (a test driver's timeout) into an exit that runs every
    clean-up on its way, so no process outlives the test."""
    def leave(signum, frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, leave)


def build_dir():
    path = os.environ.get("ARVOLT_BUILD")
    if not path:
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
    return os.path.abspath(path)


class Processes:
    """Processes started for one test, each the leader of its own session."""

    def __init__(self):
        self._procs = []

    def start(self, argv, **kwargs):
        proc = subprocess.Popen(argv, start_new_session=True, **kwargs)
        self._procs.append(proc)
        return proc

    @staticmethod
    def stop(proc, grace=5.0):
        """Ends the process and whatever it started, by its process group. The
        leader is reaped only after the group has been killed: until then its
        pid, which is the group's id, cannot have been given to anyone else."""
        if proc.returncode is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(proc.pid, signal.SIGTERM)
            deadline = time.monotonic() + grace
            while time.monotonic() < deadline and not Processes._ended(proc):
                time.sleep(STEP)
            with contextlib.suppress(ProcessLookupError, PermissionError):
                os.killpg(proc.pid, signal.SIGKILL)
            with contextlib.suppress(subprocess.TimeoutExpired):
                proc.wait(timeout=grace)
        for pipe in (proc.stdin, proc.stdout, proc.stderr):
            if pipe:
                pipe.close()

    @staticmethod
    def _ended(proc):
        """Whether the process has ended, leaving it unreaped."""
        info = os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        return info is not None

    def stop_all(self):
        while self._procs:
            self.stop(self._procs.pop())


class Display:
    """A private Xvfb and a window manager on it."""

    def __init__(self, procs, workdir, size="1024x768x24"):
        read_end, write_end = os.pipe()
        try:
            self.server = procs.start(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size,
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = -1
            number = b""
            deadline = time.monotonic() + WAIT
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise HarnessError("Xvfb did not report its display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise HarnessError("Xvfb ended before reporting its display")
                number += chunk
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)
        self.name = ":" + number.decode().strip()
        self.env = {"DISPLAY": self.name}
        # The window manager keeps its own files away from the program's home.
        wm_home = os.path.join(workdir, "wm-home")
        os.makedirs(wm_home, exist_ok=True)
        wm_env = dict(os.environ, DISPLAY=self.name, HOME=wm_home,
                      XDG_CONFIG_HOME=os.path.join(wm_home, ".config"),
                      XDG_CACHE_HOME=os.path.join(wm_home, ".cache"))
        self.wm = procs.start(["openbox", "--sm-disable"], env=wm_env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        poll("the window manager", lambda: self.wm.poll() is not None or self.run_ok(["wmctrl", "-m"]))
        if self.wm.poll() is not None:
            raise HarnessError("openbox ended at start")

    def run(self, argv, check=True):
        env = dict(os.environ, DISPLAY=self.name)
        result = subprocess.run(argv, env=env, capture_output=True, text=True,
                                timeout=CALL_TIMEOUT, stdin=subprocess.DEVNULL)
        if check and result.returncode != 0:
            raise HarnessError(f"{' '.join(argv)} failed: {result.stderr.strip()}")
        return result.stdout

    def run_ok(self, argv):
        return subprocess.run(argv, env=dict(os.environ, DISPLAY=self.name),
                              capture_output=True, timeout=CALL_TIMEOUT,
                              stdin=subprocess.DEVNULL).returncode == 0

    # Windows -----------------------------------------------------------------

    def windows(self, title, visible=True):
        """Ids of the windows whose title is exactly `title`."""
        argv = ["xdotool", "search"]
        if visible:
            argv.append("--onlyvisible")
        argv += ["--name", "^" + re.escape(title) + "$"]
        out = self.run(argv, check=False)  # no match answers 1
        return [int(w) for w in out.split()]

    def visible_windows(self):
        return set(self.run(["xdotool", "search", "--onlyvisible", "--name", ""],
                            check=False).split())

    def wait_window(self, title, timeout=WAIT):
        ids = poll(f'a window titled "{title}"', lambda: self.windows(title), timeout)
        if len(ids) != 1:
            raise HarnessError(f'{len(ids)} windows titled "{title}"')
        return ids[0]

    def wait_no_window(self, title, timeout=WAIT):
        poll(f'no window titled "{title}"', lambda: not self.windows(title, visible=False), timeout)

    def geometry(self, window):
        """(x, y, width, height) of the window's client area on the screen."""
        out = self.run(["xwininfo", "-id", str(window)])
        values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def activate(self, window):
        """Gives `window` the input focus, as a click on its title would."""
        if self.active_window() == window:
            return
        self.run(["xdotool", "windowactivate", str(window)], check=False)
        poll(f"window {window} to be active", lambda: self.active_window() == window)

    # Input --------------------------------------------------------------------

    def keys(self, *keys):
        self.run(["xdotool", "key", "--delay", "15", *keys])

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "15", text])

    def click_at(self, window, x, y):
        """A left click at (x, y) of the window's client area."""
        self.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y),
                  "click", "1"])


class Peer:
    """The rtu-peer program: a Modbus RTU module on a pseudo-terminal."""

    COIL = re.compile(r"COIL unit=(\d+) addr=(\d+) value=([01])$")

    def __init__(self, procs, link, units=(1,), coils=64):
        argv = [os.path.join(build_dir(), "tests", "support", "rtu-peer"), "--link", link,
                "--coils", str(coils)]
        for unit in units:
            argv += ["--unit", str(unit)]
        self.link = link
        self.proc = procs.start(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                text=True, bufsize=1)
        self._lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        first = self._next_line(WAIT, "the peer's READY line")
        if not first.startswith("READY "):
            raise HarnessError(f"peer said {first!r} instead of READY")
        self.slave = first.split(" ", 1)[1]

    def _read(self):
        with contextlib.suppress(ValueError, OSError):  # the pipe closed at the end
            for line in self.proc.stdout:
                self._lines.put(line.rstrip("\n"))
        self._lines.put(None)

    def _next_line(self, timeout, what):
        try:
            line = self._lines.get(timeout=timeout)
        except queue.Empty:
            raise HarnessError(f"timed out waiting for {what}") from None
        if line is None:
            self._lines.put(None)
            raise HarnessError(f"the peer ended while waiting for {what}")
        return line

    def expect_coil(self, unit, addr, value, timeout=WAIT):
        line = self._next_line(timeout, f"a write of coil {addr} of unit {unit} to {value}")
        match = self.COIL.match(line)
        got = tuple(int(g) for g in match.groups()) if match else line
        if got != (unit, addr, value):
            raise HarnessError(f"peer saw {line!r}, expected unit={unit} addr={addr} value={value}")

    def pending(self):
        """Lines the peer has printed and no check has taken yet."""
        lines = []
        while True:
            try:
                line = self._lines.get_nowait()
            except queue.Empty:
                return lines
            if line is None:
                self._lines.put(None)
                return lines
            lines.append(line)

    def held(self):
        """Whether some process holds the serial device: its exclusive lock, or,
        for a probe without privileges, the terminal's exclusive mode."""
        try:
            fd = os.open(self.slave, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK | os.O_CLOEXEC)
        except OSError as error:
            if error.errno == errno.EBUSY:
                return True
            raise
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError as error:
            if error.errno in (errno.EWOULDBLOCK, errno.EAGAIN):
                return True
            raise
        finally:
            os.close(fd)  # also drops the probe's own lock at once
        return False

    def wait_held(self, held=True):
        poll("the port to be " + ("held" if held else "released"), lambda: self.held() == held)


def program_env(display, workdir):
    """The environment of a program under test: the private display and a fresh,
    empty home (with the XDG folders inside it), nothing of the caller's."""
    home = os.path.join(workdir, "home")
    runtime = os.path.join(workdir, "runtime")
    for path in (home, runtime):
        os.makedirs(path, mode=0o700, exist_ok=True)
    return {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "DISPLAY": display.name,
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "XDG_RUNTIME_DIR": runtime,
        "QT_QPA_PLATFORM": "xcb",
        "LANG": "C.UTF-8",
        # Read only by a build with the sanitizers. Suppressed leaks are not
        # listed at exit: the listing alone would be written to a stderr that
        # nobody reads (and end the program by SIGPIPE there).
        "LSAN_OPTIONS": "print_suppressions=0:suppressions="
                        + os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp"),
        **sanitizer_env(),
    }


def sanitizer_env():
    """The sanitizers' settings of the test run (such as halting on the first
    report), which the program's own environment keeps."""
    return {name: os.environ[name] for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS")
            if name in os.environ}


# What a sanitizer prints when it finds a fault.
SANITIZER_REPORT = re.compile(r"^(==\d+==ERROR: \w+Sanitizer|.*: runtime error: )", re.MULTILINE)


def sanitizer_report(text):
    """The first line of a sanitizer's report in `text`, or None."""
    match = SANITIZER_REPORT.search(text)
    return text[match.start():].splitlines()[0] if match else None


# Where the program's stderr goes (Arvolt's `stderr`).
STDERR_FILE, STDERR_CLOSED, STDERR_BROKEN_PIPE = "file", "closed", "broken pipe"


class Arvolt:
    """The program on the private display, with a fresh home and a peer behind COM1."""

    def __init__(self, procs, display, workdir, peer, trace=None, extra_env=None, stderr=STDERR_FILE):
        self.display = display
        env = program_env(display, workdir)
        self.home = env["HOME"]
        env["ZELSDK_COM1"] = peer.link
        # The other list entries name devices that do not exist, so that no
        # test ever reaches a real serial port of the machine.
        for n in range(2, 6):
            env[f"ZELSDK_COM{n}"] = os.path.join(workdir, f"no-such-device-COM{n}")
        env.update(extra_env or {})
        argv = [os.path.join(build_dir(), "Arvolt")]
        if trace:
            # LeakSanitizer stops the process with ptrace itself, which it cannot
            # while strace holds it; the untraced cases look for leaks.
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
            argv = ["strace", "-f", "-qq", "-y", "-k", "-o", trace, "-e",
                    "trace=" + ",".join(TRACED_CALLS)] + argv
        self.stderr_path = os.path.join(workdir, "arvolt.stderr")
        self.proc = self._start(procs, argv, env, stderr)
        self.window = display.wait_window("Arvolt")
        display.activate(self.window)
        self.size = display.geometry(self.window)[2:]

    def _start(self, procs, argv, env, stderr):
        """Starts the program with its stderr as `stderr` says: STDERR_FILE
        (kept in stderr_path), STDERR_CLOSED (descriptor 2 closed, as `2>&-`
        does) or STDERR_BROKEN_PIPE (a pipe whose read end is closed at once,
        as when the reader of `2>&1 | head -n 1` has gone)."""
        start = functools.partial(procs.start, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL)
        if stderr == STDERR_FILE:
            with open(self.stderr_path, "w") as file:
                return start(argv, stderr=file)
        if stderr == STDERR_CLOSED:
            return start(["/bin/sh", "-c", 'exec "$@" 2>&-', "sh"] + argv, stderr=subprocess.DEVNULL)
        if stderr == STDERR_BROKEN_PIPE:
            read_end, write_end = os.pipe()
            try:
                return start(argv, stderr=write_end)
            finally:
                os.close(write_end)
                os.close(read_end)
        raise ValueError(f"no such stderr: {stderr!r}")

    def point(self, control, fx=0.5, fy=0.5):
        """The pixel of the client area at the fractions (fx, fy) of a control."""
        x, y, w, h = CONTROLS[control]
        width, height = self.size
        return (round((x + w * fx) * width / DIALOG_DU[0]),
                round((y + h * fy) * height / DIALOG_DU[1]))

    def click(self, control, fx=0.5, fy=0.5):
        self.display.activate(self.window)
        self.display.click_at(self.window, *self.point(control, fx, fy))

    def pick_port(self, index):
        """Drops the port list down with the mouse and clicks its entry `index`."""
        before = self.display.visible_windows()
        self.click("port", fx=0.95)  # the arrow at the box's right end
        popup = poll("the port list to drop down",
                     lambda: self.display.visible_windows() - before)
        if len(popup) != 1:
            raise HarnessError(f"{len(popup)} new windows when the list dropped down")
        popup = int(popup.pop())
        width, height = self.display.geometry(popup)[2:]
        # The list holds the five ports, one row each.
        self.display.click_at(popup, width // 2, round(height * (index + 0.5) / 5))
        poll("the port list to close", lambda: str(popup) not in self.display.visible_windows())
        self.display.activate(self.window)

    def focus_entry(self, control, text=None):
        """Clicks into an entry box and, with `text`, replaces what it holds."""
        self.click(control)
        if text is not None:
            self.display.keys("ctrl+a", "BackSpace")
            if text:
                self.display.type(text)

    def wait_exit(self, timeout=WAIT):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("the program did not end") from None

    def stderr(self):
        with open(self.stderr_path) as stderr:
            return stderr.read()

    def sanitizer_report(self):
        """The first line of a sanitizer's report on the program's stderr, if
        it was kept and holds one."""
        with contextlib.suppress(FileNotFoundError):
            return sanitizer_report(self.stderr())
        return None


# System calls that open, create, rename or remove files, and close.
TRACED_CALLS = ["open", "openat", "openat2", "creat", "close", "mkdir", "mkdirat",
                "rename", "renameat", "renameat2", "link", "linkat", "symlink",
                "symlinkat", "unlink", "unlinkat", "truncate"]


class Session(contextlib.AbstractContextManager):
    """One test's world: a work folder, a display, a peer; torn down whatever happens."""

    def __init__(self, units=(1,)):
        self.workdir = tempfile.mkdtemp(prefix="arvolt-e2e-")
        self.procs = Processes()
        self.apps = []
        if os.environ.get("ARVOLT_E2E_ARTIFACTS"):  # what an earlier run left
            shutil.rmtree(os.environ["ARVOLT_E2E_ARTIFACTS"], ignore_errors=True)
        try:
            self.display = Display(self.procs, self.workdir)
            self.peer = Peer(self.procs, os.path.join(self.workdir, "com1"), units=units)
        except BaseException:
            self.close()
            raise

    def start(self, **kwargs):
        app = Arvolt(self.procs, self.display, self.workdir, self.peer, **kwargs)
        self.apps.append(app)
        return app

    def keep_evidence(self):
        """On a failure, a picture of the screen and the program's files go to
        $ARVOLT_E2E_ARTIFACTS, when it is set."""
        target = os.environ.get("ARVOLT_E2E_ARTIFACTS")
        if not target:
            return
        os.makedirs(target, exist_ok=True)
        with contextlib.suppress(Exception):
            self.display.run(["import", "-window", "root", os.path.join(target, "screen.png")])
        for name in ("arvolt.stderr", "trace"):
            with contextlib.suppress(OSError):
                shutil.copy(os.path.join(self.workdir, name), target)

    def close(self):
        self.procs.stop_all()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def __exit__(self, exc_type, exc, tb):
        # A case passes only if no program it started had a sanitizer report
        # (a build with the sanitizers halts at the first); when the case
        # failed anyway, the report is the likely cause.
        report = next(filter(None, (app.sanitizer_report() for app in self.apps)), None)
        if report:
            print(f"the program had a sanitizer report: {report}", file=sys.stderr)
        if exc_type is not None or report:
            self.keep_evidence()
        self.close()
        if exc_type is None and report:
            raise HarnessError(f"the program had a sanitizer report: {report}")
        return False
