"""End-to-end harness: the real client in a private X display.

Starts Xvfb on a free display (optionally openbox, which enforces size hints
and gives keyboard focus), the stand-in game server on the dev port with a
request log, and the client with fresh XDG_*_HOME folders and a session bus
of the harness's own. Waits are polls with generous deadlines (a loaded
2-core machine is slow to start a web engine); every process started here
is ended on close, even after a failure.

Every process a session starts carries TALMIRE_E2E_SESSION (the session's
folder) in its environment, and so does whatever those start in turn: a
process that outlives the session can be found by it
(processes.processes_naming).

Every test file starts the same way: its docstring, the standard modules,
then `import harness` (and the harness's other modules: processes,
loop_probe, wayland), which Python finds beside the test it runs; pages
come from PAGES, and sessions open through SessionTest.open_session.

Environment (set by ctest, see CMakeLists.txt):
  TALMIRE_BUILD_DIR     folder holding talmire-client, and e2e_build.json:
                        the start address, the pack folder, whether the
                        build is for isolated pages and the tests'
                        WebAssembly module, as CMake wrote them
                        (build_facts)
  TALMIRE_DEV_CERT_DIR  folder holding cert.pem and key.pem
  TALMIRE_DEV_PORT      port of the game host the client was built for
  TALMIRE_SOURCE_DIR    the source tree (for dev/server.py)

The bench (bench/e2e/run_bench.py) starts its world through Session too.
"""

import functools
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path
from urllib.parse import parse_qsl, urlsplit

from processes import port_holder

HERE = Path(__file__).resolve().parent
SOURCE_DIR = Path(os.environ.get("TALMIRE_SOURCE_DIR", HERE.parent.parent))
BUILD_DIR = Path(os.environ.get("TALMIRE_BUILD_DIR", SOURCE_DIR / "build" / "dev")).resolve()
CERT_DIR = Path(os.environ.get("TALMIRE_DEV_CERT_DIR", SOURCE_DIR / "build" / "dev-cert")).resolve()
DEV_PORT = int(os.environ.get("TALMIRE_DEV_PORT", "48443"))
CLIENT = BUILD_DIR / "talmire-client"
# The client as a build for a game server that isolates its pages makes it.
ISOLATED_CLIENT = BUILD_DIR / "talmire-test-isolated-client"
TITLE = "TALMIRE"
# The test pages, each a play page the stand-in server serves (Session's play_page).
PAGES = HERE / "pages"
# What the test pages share (report(), hex(), the pool, the whole-pack read,
# waitFlag()), served beside every play page; a page loads it with
#   <script src="/e2e/common.js"></script>
PAGE_SCRIPT = PAGES / "common.js"
PAGE_SCRIPT_PATH = "/e2e/common.js"
# Backgrounds as a screenshot's pixel reads them: the client's own pages
# (failed start, stopped game) and the test pages' (#204060).
OWN_PAGE_COLOUR = "srgb(20,24,31)"
TEST_PAGE_COLOUR = "srgb(32,64,96)"

# Deadlines in seconds. Generous on purpose: correctness, not speed, is tested.
START_DEADLINE = 120
STEP_DEADLINE = 60
EXIT_DEADLINE = 60


def build_facts(build_dir=BUILD_DIR):
    """What CMake wrote down for the end-to-end tests and the bench about the
    build in `build_dir` (tests/e2e/CMakeLists.txt): the start address, as
    the compiled-in configuration has it, the folder of the pack built into
    the program, whether the build is for a game server that isolates its
    pages, and the tests' WebAssembly module (the last two absent in the
    folders of builds that predate them, such as the bench's baseline)."""
    facts = json.loads((Path(build_dir) / "e2e_build.json").read_text(encoding="utf-8"))
    return {"start_address": facts["start_address"], "pack_dir": Path(facts["pack_dir"]),
            "cross_origin_isolated": bool(facts.get("cross_origin_isolated", False)),
            "shared_counter_wasm": Path(facts["shared_counter_wasm"]) if "shared_counter_wasm" in facts else None}


def __getattr__(name):
    """START_ADDRESS, START_PATH (its path and query), PACK_DIR, ISOLATED
    (the build is for isolated pages) and SHARED_COUNTER_WASM of the build
    under test, read when first asked for."""
    facts = build_facts()
    parts = urlsplit(facts["start_address"])
    values = {"START_ADDRESS": facts["start_address"], "START_PATH": f"{parts.path}?{parts.query}",
              "PACK_DIR": facts["pack_dir"], "ISOLATED": facts["cross_origin_isolated"],
              "SHARED_COUNTER_WASM": facts["shared_counter_wasm"]}
    if name not in values:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    globals().update(values)
    return values[name]


class Timeout(AssertionError):
    pass


def wait_until(condition, what, timeout=STEP_DEADLINE, interval=0.1):
    """Polls `condition` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"gave up after {timeout}s waiting for {what}")
        time.sleep(interval)


def kill_group(proc, grace=10):
    """Ends a process started in a session of its own, and its children."""
    if proc is None or proc.poll() is not None and not group_alive(proc.pid):
        return
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, grace)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=wait)
        except subprocess.TimeoutExpired:
            continue
        if not group_alive(proc.pid):
            return


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except (ProcessLookupError, PermissionError):
        return False


def port_free(port):
    return port_holder(port) is None


# The client's timing lines (TALMIRE_BRIDGE_TRACE=1) on its standard error.
TRACE_PREFIX = "talmire-trace"


def parse_trace(text):
    """[(side, event, start_ms, duration_ms)] from the lines
    `talmire-trace SIDE EVENT START_MS DURATION_MS`; other lines are skipped."""
    out = []
    for line in text.splitlines():
        fields = line.split()
        if len(fields) != 5 or fields[0] != TRACE_PREFIX:
            continue
        try:
            out.append((fields[1], fields[2], float(fields[3]), float(fields[4])))
        except ValueError:
            continue
    return out


# The client's warnings on its standard error (src/shell/core/warning.hpp).
WARNING_PREFIX = "talmire: "


def warned(event, text):
    """The details of the warning lines `talmire: EVENT DETAIL` of `event` in
    `text` (a client's standard error), in order; "" for a line without
    detail. Name the event as a string literal: a unit test checks every
    event named so against the events the client can print
    (tests/unit/core/warning_test.cpp)."""
    details = []
    for line in text.splitlines():
        if not line.startswith(WARNING_PREFIX):
            continue
        word, _, detail = line[len(WARNING_PREFIX):].partition(" ")
        if word == event:
            details.append(detail)
    return details


def port_open(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


class Client:
    """One run of talmire-client."""

    def __init__(self, proc, stdout_path, stderr_path):
        self.proc = proc
        self._stdout = stdout_path
        self._stderr = stderr_path
        self._ended = False  # its group is gone: its id may be someone else's by now

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=EXIT_DEADLINE):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired as e:
            raise Timeout(f"the client did not end within {timeout}s") from e

    def stdout(self):
        return Path(self._stdout).read_text(errors="replace")

    def stderr(self):
        return Path(self._stderr).read_text(errors="replace")

    def kill(self, grace=10):
        """Ends the client and its process group (SIGKILL after `grace`
        seconds); once that is done, calling it again does nothing."""
        if self._ended:
            return
        kill_group(self.proc, grace)
        self._ended = not group_alive(self.proc.pid)


class Session:
    """A display, optionally a window manager, the stand-in server, clients.

    Use as a context manager; everything is torn down on exit.
    """

    def __init__(self, window_manager=True, play_page=None, screen="1920x1200x24", play_also=(), server=True,
                 isolate=None, server_args=(), display_args=()):
        self.window_manager = window_manager
        self.with_server = server  # False: the test starts it with start_server()
        self._server = None
        self.play_page = play_page
        self.play_also = tuple(play_also)  # more paths that serve play_page
        # Path prefixes served with cross-origin isolation; by default every
        # path in a build for isolated pages (as its game server does), none
        # in others.
        if isolate is None:
            isolate = ("/",) if build_facts()["cross_origin_isolated"] else ()
        self.isolate = tuple(isolate)
        self.server_args = tuple(server_args)  # more options of dev/server.py
        self.screen = screen
        self.display_args = tuple(display_args)  # more options of Xvfb
        self.tmp = Path(tempfile.mkdtemp(prefix="talmire-e2e-"))
        self.log_path = self.tmp / "requests.jsonl"
        self.display = None
        self._procs = []  # (name, Popen) in start order
        self._bus = None  # the clients' session bus, once started
        self._clients = []
        self.home = None

    # -- set-up -----------------------------------------------------------

    def __enter__(self):
        try:
            self._start_display()
            if self.window_manager:
                self._start_window_manager()
            if self.with_server:
                self.start_server()
            self.home = self.new_home()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _spawn(self, name, argv, env=None, **kwargs):
        env = dict(env if env is not None else os.environ, TALMIRE_E2E_SESSION=str(self.tmp))
        out = open(self.tmp / f"{name}.out", "ab")
        try:
            proc = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                    env=env, start_new_session=True, **kwargs)
        finally:
            out.close()
        self._procs.append((name, proc))
        return proc

    def _start_display(self):
        read_fd, write_fd = os.pipe()
        try:
            argv = ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen, "-nolisten", "tcp",
                    "-noreset", *self.display_args]
            self._spawn("xvfb", argv, pass_fds=(write_fd,))
        finally:
            os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not report a display: " + (self.tmp / "xvfb.out").read_text())
        self.display = ":" + number

    def _start_window_manager(self):
        self._spawn("openbox", ["openbox", "--sm-disable"], env=self.x_env())
        # openbox owns the window-manager selection once it is ready.
        wait_until(lambda: self._run(["wmctrl", "-m"], check=False).returncode == 0,
                   "the window manager to start", timeout=STEP_DEADLINE)

    def start_server(self, cert_dir=CERT_DIR):
        """Starts the stand-in server on the dev port, with the certificate in
        `cert_dir` (the one the client trusts unless told otherwise)."""
        assert self._server is None, "the server runs already"
        argv = [sys.executable, str(SOURCE_DIR / "dev" / "server.py"), "--port", str(DEV_PORT),
                "--cert", str(Path(cert_dir) / "cert.pem"), "--key", str(Path(cert_dir) / "key.pem"),
                "--log", str(self.log_path)]
        if self.play_page is not None:
            argv += ["--play", str(self.play_page)]
        for path in self.play_also:
            argv += ["--also", path]
        for prefix in self.isolate:
            argv += ["--isolate", prefix]
        argv += ["--serve", f"{PAGE_SCRIPT_PATH}={PAGE_SCRIPT}"]
        argv += [str(a) for a in self.server_args]
        out = self.tmp / "server.out"
        # The client is built for this one port, so another port would not
        # do: a port held by anything else fails the test at once.
        holder = port_holder(DEV_PORT)
        if holder is not None:
            raise RuntimeError(f"port {DEV_PORT} (the game host the client was built for) is taken "
                               f"by {holder}; end it and run the test again")
        start = out.stat().st_size if out.exists() else 0
        proc = self._spawn("server", argv)

        def state():
            text = out.read_bytes()[start:].decode(errors="replace") if out.exists() else ""
            if "serving " in text:
                return "up"
            if proc.poll() is not None:
                return "ended"
            return None

        if wait_until(state, "the stand-in server") != "up":
            taken = port_holder(DEV_PORT)
            raise RuntimeError("the stand-in server ended"
                               + (f" (port {DEV_PORT} is taken by {taken})" if taken else "")
                               + ": " + out.read_text(errors="replace"))
        self._server = proc

    def stop_server(self):
        """Ends the stand-in server; the dev port is free afterwards."""
        proc, self._server = self._server, None
        if proc is None:
            return
        kill_group(proc)
        self._procs.remove(("server", proc))
        wait_until(lambda: port_free(DEV_PORT), f"port {DEV_PORT} to be free")

    def start_session_bus(self):
        """Starts a private session bus (ended on close); returns its address."""
        read_fd, write_fd = os.pipe()
        try:
            self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 f"--print-address={write_fd}"], pass_fds=(write_fd,))
        finally:
            os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            address = pipe.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not report an address: " + self.output("dbus"))
        return address

    def session_bus(self):
        """The session bus the clients get, started on first use and ended
        on close. Without one, GLib would autolaunch a bus for the display,
        in a session of its own that outlives every process group ended
        here."""
        if self._bus is None:
            self._bus = self.start_session_bus()
        return self._bus

    def spawn(self, name, argv):
        """Starts a helper program on the display; it is ended on close.
        Its output goes to output(name)."""
        return self._spawn(name, [str(a) for a in argv], env=self.x_env())

    def output(self, name):
        path = self.tmp / f"{name}.out"
        return path.read_text(errors="replace") if path.exists() else ""

    def new_home(self):
        """A fresh set of XDG folders (site data, config, caches)."""
        home = Path(tempfile.mkdtemp(prefix="home-", dir=self.tmp))
        for sub in ("data", "config", "cache", "state", "runtime"):
            (home / sub).mkdir(mode=0o700)
        return home

    def x_env(self, **extra):
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DISPLAY")}
        env["DISPLAY"] = self.display
        env["TALMIRE_E2E_SESSION"] = str(self.tmp)
        env.update(extra)
        return env

    def client_env(self, home=None, display=True):
        """A client's environment: this session's display (unless not
        `display`) and bus, the folders of `home` (a new_home(); the
        session's own by default)."""
        home = home or self.home
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        if display:
            env["DISPLAY"] = self.display
        env.update({
            "HOME": str(home),
            "XDG_DATA_HOME": str(home / "data"),
            "XDG_CONFIG_HOME": str(home / "config"),
            "XDG_CACHE_HOME": str(home / "cache"),
            "XDG_STATE_HOME": str(home / "state"),
            "XDG_RUNTIME_DIR": str(home / "runtime"),
            "NO_AT_BRIDGE": "1",
            "DBUS_SESSION_BUS_ADDRESS": self.session_bus(),
            "TALMIRE_E2E_SESSION": str(self.tmp),
        })
        return env

    # -- the client -------------------------------------------------------

    def launch(self, args=(), home=None, display=True, env=None, executable=CLIENT):
        """Starts the client (the build folder's, unless `executable` names
        another) with client_env(home, display), or `env`; returns a Client."""
        n = len(self._clients)
        stdout_path = self.tmp / f"client{n}.stdout"
        stderr_path = self.tmp / f"client{n}.stderr"
        with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
            proc = subprocess.Popen([str(executable), *args], stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                    env=dict(env or self.client_env(home, display),
                                             TALMIRE_E2E_SESSION=str(self.tmp)), start_new_session=True,
                                    cwd=str(self.tmp))
        client = Client(proc, stdout_path, stderr_path)
        self._clients.append(client)
        return client

    def launch_loaded(self, args=(), home=None):
        """Starts the client and waits for its window and for its page's first
        'load' report; returns (client, window, that report)."""
        loads = len(self.reports("load"))
        client = self.launch(args, home=home)
        window = self.wait_window(client)
        return client, window, self.wait_report("load", after=loads, timeout=START_DEADLINE)

    def wait_window(self, client, title=TITLE, timeout=START_DEADLINE):
        """The X window id of the client's visible window named `title`."""
        def find():
            assert client.running(), "the client ended early:\n" + client.stderr()
            return self.find_windows(title, client.pid)
        return wait_until(find, f"the window '{title}'", timeout=timeout)[0]

    def find_windows(self, title, pid=None):
        argv = ["xdotool", "search", "--all", "--onlyvisible", "--name", f"^{title}$"]
        if pid is not None:
            argv[3:3] = ["--pid", str(pid)]
        out = self._run(argv, check=False).stdout
        return [int(w) for w in out.split()]

    # -- the request log --------------------------------------------------

    def requests(self):
        if not self.log_path.exists():
            return []
        entries = []
        for line in self.log_path.read_text(encoding="utf-8").splitlines():
            try:
                entries.append(json.loads(line))
            except json.JSONDecodeError:
                pass  # a line being written
        return entries

    def _report_requests(self, kind):
        """(query parameters, request) of every /report request of `kind` (any when None)."""
        for entry in self.requests():
            parts = urlsplit(entry["path"])
            if parts.path != "/report":
                continue
            params = dict(parse_qsl(parts.query, keep_blank_values=True))
            if kind is None or params.get("kind") == kind:
                yield params, entry

    def reports(self, kind=None):
        """The query parameters of every /report request (optionally of one kind)."""
        return [params for params, _ in self._report_requests(kind)]

    def posted_reports(self, kind):
        """The JSON bodies of the POST /report requests of `kind` (postReport()
        of pages/common.js), in order."""
        return [json.loads(entry["body"]) for _, entry in self._report_requests(kind) if entry["method"] == "POST"]

    def wait_report(self, kind, where=lambda r: True, after=0, timeout=STEP_DEADLINE):
        """The first report of `kind` (beyond the first `after` of that kind) matching `where`."""
        def find():
            for r in self.reports(kind)[after:]:
                if where(r):
                    return r
            return None
        return wait_until(find, f"a '{kind}' report from the page", timeout=timeout)

    def raise_flag(self, name):
        """Raises the server's flag `name`, which a waiting page polls at /flag?name."""
        import ssl
        import http.client
        context = ssl.create_default_context(cafile=str(CERT_DIR / "cert.pem"))
        context.check_hostname = False
        connection = http.client.HTTPSConnection("127.0.0.1", DEV_PORT, context=context, timeout=30)
        try:
            connection.request("POST", "/flag?" + name, body=b"")
            status = connection.getresponse().status
        finally:
            connection.close()
        if status != 204:
            raise RuntimeError(f"raising the flag {name}: HTTP {status}")

    def wait_page_loaded(self, client, timeout=START_DEADLINE):
        """Waits until the play page has been requested (and the client still runs)."""
        def loaded():
            assert client.running(), "the client ended early:\n" + client.stderr()
            return any(e["path"].startswith("/play/") for e in self.requests())
        return wait_until(loaded, "the play page to be requested", timeout=timeout)

    # -- X tools ----------------------------------------------------------

    def _run(self, argv, check=True):
        return subprocess.run(argv, env=self.x_env(), capture_output=True, text=True, check=check, timeout=60)

    def xdotool(self, *args):
        return self._run(["xdotool", *map(str, args)]).stdout

    def wmctrl(self, *args, check=True):
        return self._run(["wmctrl", *map(str, args)], check=check).stdout

    def xprop(self, window, *props):
        return self._run(["xprop", "-id", str(window), *props]).stdout

    def geometry(self, window):
        """(x, y, width, height) of the window's client area (menu bar included)."""
        out = self._run(["xwininfo", "-id", str(window)]).stdout
        field = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            field[key] = value.strip()
        return (int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"]),
                int(field["Width"]), int(field["Height"]))

    def focus(self, window):
        def active():
            self._run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
            return self._run(["xdotool", "getactivewindow"], check=False).stdout.strip() == str(window)
        wait_until(active, "the window to take focus", interval=0.5)

    def key(self, window, *keys):
        """Sends keys to the focused window (focus it first)."""
        self.xdotool("key", "--clearmodifiers", *keys)

    def screenshot(self, path, window=None):
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        target = "root" if window is None else str(window)
        self._run(["import", "-display", self.display, "-window", target, str(path)])
        return path

    def pixel(self, image, x, y):
        """The colour of one pixel of a screenshot, e.g. "srgb(32,64,96)"."""
        return self._run(["convert", str(image), "-format", f"%[pixel:p{{{x},{y}}}]", "info:"]).stdout.strip()

    def wait_colour(self, window, dx, dy, colour, what, timeout=STEP_DEADLINE):
        """Takes screenshots until the pixel `dx`, `dy` from the top left of
        the window's client area is `colour`; returns the last screenshot."""
        shot = self.tmp / "colour.png"
        x, y, _, _ = self.geometry(window)

        def shown():
            self.screenshot(shot)
            return self.pixel(shot, x + dx, y + dy) == colour
        wait_until(shown, what, timeout=timeout, interval=0.5)
        return shot

    def wait_own_page(self, window, what, timeout=START_DEADLINE):
        """Waits until the window shows one of the client's own pages (below
        the menu bar, well inside the page)."""
        return self.wait_colour(window, 5, 200, OWN_PAGE_COLOUR, what, timeout)

    def colours(self, image, x, y, width, height):
        """How many colours a region of a screenshot has (1: nothing drawn there)."""
        out = self._run(["convert", str(image), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                         "-format", "%k", "info:"]).stdout.strip()
        return int(out)

    def colour_counts(self, image, x, y, width, height):
        """{colour: pixels} of a region of a screenshot, colours as pixel() writes them."""
        out = self._run(["convert", str(image), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                         "-format", "%c", "histogram:info:-"]).stdout
        counts = {}
        for line in out.splitlines():
            count, _, rest = line.strip().partition(":")
            if rest:
                counts[rest.split()[-1]] = int(count)
        return counts

    def visible_windows(self, pid):
        """Every visible X window of a process, popups included."""
        out = self._run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", ""],
                        check=False).stdout
        return [int(w) for w in out.split()]

    # -- tear-down --------------------------------------------------------

    def close(self):
        for client in self._clients:
            client.kill()
        for _, proc in reversed(self._procs):
            kill_group(proc)
        keep = os.environ.get("TALMIRE_E2E_KEEP")
        if keep:
            print(f"kept {self.tmp}", file=sys.stderr)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)


class _TestOrClass:
    """A method that gets the test it is called on, or the class when called
    on the class (in setUpClass)."""

    def __init__(self, method):
        self.method = method
        functools.update_wrapper(self, method)

    def __get__(self, test, cls):
        return functools.partial(self.method, cls if test is None else test)


class SessionTest(unittest.TestCase):
    """The base of every end-to-end test class. Sessions open one way:
    open_session(**options) makes a Session (or `kind`, a subclass of it)
    with Session's options and enters it. Called on the class in
    setUpClass, the class's tests share the session, which closes after the
    last of them; called on the test (in setUp or the test itself), it is
    that test's and closes after it. Either way it closes whatever happens,
    a failure half-way through setting up included."""

    @_TestOrClass
    def open_session(owner, kind=Session, **options):
        enter = owner.enterClassContext if isinstance(owner, type) else owner.enterContext
        return enter(kind(**options))


def main():
    """Runs the test file's tests (its last lines: `if __name__ == "__main__": harness.main()`)."""
    unittest.main(module="__main__", verbosity=2)
