"""A harness session on a Wayland display and no X display: weston's
headless backend with one output of the screen's size at a given scale.
The stand-in server, the client and the clean-up are the harness's."""

import os

import harness


class WaylandSession(harness.Session):
    def __init__(self, scale=1, **kwargs):
        super().__init__(window_manager=False, **kwargs)
        self.scale = scale
        self.socket = None

    def _start_display(self):
        runtime = self.tmp / "weston-runtime"
        runtime.mkdir(mode=0o700)
        width, height = self.screen.split("x")[:2]
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = str(runtime)
        self._spawn("weston", ["weston", "--backend=headless-backend.so", "--socket=talmire-e2e",
                               f"--width={width}", f"--height={height}", f"--scale={self.scale}",
                               "--no-config", "--idle-time=0"], env=env)
        socket = runtime / "talmire-e2e"

        def up():
            assert self._procs[-1][1].poll() is None, "weston ended:\n" + self.output("weston")
            return socket.exists()
        harness.wait_until(up, "weston's socket", timeout=harness.STEP_DEADLINE)
        self.socket = socket
        self.display = None

    def client_env(self, home=None, display=True):
        env = super().client_env(home, display=False)
        if display:
            # The compositor's runtime folder, as on a desktop: the engine's
            # sandboxed web processes find the display socket only there.
            env["XDG_RUNTIME_DIR"] = str(self.socket.parent)
            env["WAYLAND_DISPLAY"] = self.socket.name
            env["GDK_BACKEND"] = "wayland"
        return env
