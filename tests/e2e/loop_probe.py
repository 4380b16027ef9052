"""Times a client's main loop from outside: a _NET_WM_PING to its window
every 20 ms; GTK answers it from its main loop, so each answer's delay is
how long the loop was busy. Talks to the X server through libX11 itself
(ctypes), so it needs nothing the desktop does not have."""

import ctypes
import ctypes.util
import select
import threading
import time

_x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

_CLIENT_MESSAGE = 33
_SUBSTRUCTURE_NOTIFY = 1 << 19


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


class LoopProbe:
    """Pings `window` (an X window id) on `display` until stopped; `worst`
    is the longest answer delay in seconds, `count` the pings timed,
    `worst_at` when the worst ping left (time.monotonic(), the clock of the
    client's trace lines), and `missing` true when an answer took longer
    than `give_up`: probing ends there, and that ping counts as a stall of
    at least `give_up`, so that a loop that stops answering is the worst
    stall, never left out."""

    def __init__(self, display, window, interval=0.02, give_up=60.0):
        self.window = int(window, 0) if isinstance(window, str) else int(window)
        self.display_name = display.encode()
        self.interval = interval
        self.give_up = give_up
        self.delays = []
        self.sent = []
        self.missing = False
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    @property
    def worst(self):
        return max(self.delays, default=0.0)

    @property
    def worst_at(self):
        return self.sent[self.delays.index(self.worst)] if self.delays else None

    @property
    def count(self):
        return len(self.delays)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(self.give_up + 5)

    def _run(self):
        display = _x11.XOpenDisplay(self.display_name)
        if not display:
            self.missing = True
            return
        try:
            root = _x11.XDefaultRootWindow(display)
            protocols = _x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            ping = _x11.XInternAtom(display, b"_NET_WM_PING", 0)
            _x11.XSelectInput(display, root, _SUBSTRUCTURE_NOTIFY)
            fd = _x11.XConnectionNumber(display)
            stamp = 1000
            while not self._stop.is_set():
                stamp += 1
                event = _Event()
                event.client.type = _CLIENT_MESSAGE
                event.client.window = self.window
                event.client.message_type = protocols
                event.client.format = 32
                event.client.l[0] = ping
                event.client.l[1] = stamp
                event.client.l[2] = self.window
                _x11.XSendEvent(display, self.window, 0, 0, ctypes.byref(event))
                _x11.XFlush(display)
                sent = time.monotonic()
                answered = self._await(display, fd, ping, stamp, sent)
                self.delays.append(time.monotonic() - sent)
                self.sent.append(sent)
                if not answered:
                    self.missing = True
                    return
                self._stop.wait(self.interval)
        finally:
            _x11.XCloseDisplay(display)

    def _await(self, display, fd, ping, stamp, sent):
        event = _Event()
        while time.monotonic() - sent < self.give_up:
            while _x11.XPending(display):
                _x11.XNextEvent(display, ctypes.byref(event))
                if (event.type == _CLIENT_MESSAGE and event.client.l[0] == ping
                        and event.client.l[1] == stamp):
                    return True
            select.select([fd], [], [], 0.05)
        return False
