"""Drops on the window: a file dragged in from another application does not
replace the play page (the shell takes such drops; the page never gets
them), while drag and drop inside the page keeps working."""

import time

import harness

PAGE = harness.PAGES / "drop_probe.html"
DRAG_SOURCE = harness.BUILD_DIR / "talmire-test-drag-source"


class Drops(harness.SessionTest):
    def page_point(self, px, py):
        """Screen coordinates of a point of the page."""
        return (self.origin[0] + px, self.origin[1] + py)

    def drag(self, start, end, started):
        """Presses at the screen point `start`, moves a little until `started`
        holds, then in steps to the page point `end`, and releases once the
        page has seen the drag there (so the engine's answer to the drag
        source is settled)."""
        s = self.s
        s.xdotool("mousemove", *start)
        s.xdotool("mousedown", 1)
        for i in range(1, 6):
            s.xdotool("mousemove", start[0] + 4 * i, start[1] + 2 * i)
        harness.wait_until(started, "the drag to begin")
        start = (start[0] + 20, start[1] + 10)
        target = self.page_point(*end)
        steps = 12
        for i in range(1, steps + 1):
            s.xdotool("mousemove", start[0] + (target[0] - start[0]) * i // steps,
                      start[1] + (target[1] - start[1]) * i // steps)
        self.settle(target, end)
        s.xdotool("mouseup", 1)

    def settle(self, target, end):
        """Nudges the pointer at `target` until the page has seen the drag
        there three times. The drag source sends a position only when the
        pointer moves after the last answer, so a still pointer can leave
        the last position unsent."""
        s = self.s

        def near(r):
            px, py = map(int, r["at"].split(","))
            return abs(px - end[0]) <= 2 and abs(py - end[1]) <= 2

        first = len(s.reports("dragover"))
        deadline = time.monotonic() + harness.STEP_DEADLINE
        nudge = 0
        while sum(1 for r in s.reports("dragover")[first:] if near(r)) < 3:
            if time.monotonic() > deadline:
                raise harness.Timeout("gave up waiting for the page to see the drag at its end")
            nudge ^= 1
            count = len(s.reports("dragover"))
            s.xdotool("mousemove", target[0] + nudge, target[1])
            try:
                harness.wait_until(lambda: len(s.reports("dragover")) > count, "a dragover", timeout=1)
            except harness.Timeout:
                pass  # not sent yet: nudge again

    def test_outside_file_drop_and_inside_drag(self):
        s = self.open_session(window_manager=True, play_page=PAGE, screen="2560x1200x24")
        self.s = s
        dropped = s.tmp / "dropped.html"
        dropped.write_text("<!doctype html><title>dropped</title><p>a dropped file</p>\n")
        client = s.launch()
        window = s.wait_window(client)
        load = s.wait_report("load", timeout=harness.START_DEADLINE)
        x, y, w, h = s.geometry(window)
        self.origin = (x, y + h - int(load["h"]))  # the page, below the menu bar

        source = s.spawn("drag-source", [DRAG_SOURCE, dropped])
        source_window = harness.wait_until(lambda: s.find_windows("drag source", source.pid),
                                           "the drag source window")[0]
        # Beside the window, where nothing covers it.
        beside = x + w + 60
        s.xdotool("windowmove", source_window, beside, 300)
        harness.wait_until(lambda: abs(s.geometry(source_window)[0] - beside) < 40, "the drag source to move")
        sx, sy, sw, sh = s.geometry(source_window)

        def drags_ended():
            return s.output("drag-source").count("drag-end")

        def from_outside(end):
            ended = drags_ended()
            self.drag((sx + sw // 2, sy + sh // 2), end,
                      started=lambda: s.output("drag-source").count("drag-begin") > ended)
            harness.wait_until(lambda: drags_ended() > ended, "the drag to end")

        # A file from another application, dropped on the zone, which
        # takes drops (the engine would hand the page the file), then
        # where the page takes nothing (the engine would load the file in
        # place of the page).
        from_outside((620, 220))
        self.assertIn("text/uri-list", s.wait_report("dragenter")["types"])
        from_outside((300, 500))
        # The engine handles a drop before any later key: the page has
        # seen no drop.
        s.focus(window)
        s.key(window, "k")
        key = s.wait_report("key", where=lambda r: r["key"] == "k")
        self.assertEqual((key["drops"], key["run"]), ("0", load["run"]))

        # Inside the page: drag the item onto the zone.
        self.drag(self.page_point(160, 160), (620, 220), started=lambda: s.reports("dragstart"))
        drop = s.wait_report("zone-drop")
        self.assertEqual((drop["data"], drop["files"], drop["run"]), ("from the page", "0", load["run"]))
        s.focus(window)
        s.key(window, "j")
        key = s.wait_report("key", where=lambda r: r["key"] == "j")
        self.assertEqual((key["drops"], key["run"]), ("1", load["run"]))

        # One page all along: never left, never dropped on from outside.
        self.assertEqual(s.reports("beforeunload") + s.reports("pagehide"), [])
        self.assertEqual(len(s.reports("load")), 1)
        self.assertEqual([e["path"] for e in s.requests() if e["path"].startswith("/play/")],
                         [harness.START_PATH])
        self.assertTrue(client.running())
        s.focus(window)
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
