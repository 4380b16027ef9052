"""The client on Wayland with no X display (weston, headless): the page
reads the whole pack with every SHA-256 matching, its exit status ends the
client, and it gets the size the window settings name at output scales 1
and 2, whatever the window's own title bar takes."""

import json

import harness
import wayland

PROBE = harness.PAGES / "pack_probe.html"


def pack_files():
    manifest = harness.PACK_DIR / "manifest.json"
    return len(json.loads(manifest.read_text(encoding="utf-8"))["files"])


class OnWayland(harness.SessionTest):
    def pack_exit_status_and_size_at_scale(self, scale):
        files = pack_files()
        session = self.open_session(kind=wayland.WaylandSession, scale=scale, play_page=PROBE)
        client = session.launch()
        load = session.wait_report("load", timeout=harness.START_DEADLINE)
        pack = session.wait_report("pack", timeout=harness.START_DEADLINE)
        self.assertEqual(client.wait_exit(), 7, client.stderr())
        self.assertEqual((load["w"], load["h"], load["dpr"]), ("1440", "960", str(scale)))
        self.assertEqual(pack, {"kind": "pack", "files": str(files), "checked": str(files), "failures": ""})
        self.assertNotIn("CRITICAL", client.stderr())

    def test_pack_exit_status_and_size_at_scale_1(self):
        self.pack_exit_status_and_size_at_scale(1)

    def test_pack_exit_status_and_size_at_scale_2(self):
        self.pack_exit_status_and_size_at_scale(2)


if __name__ == "__main__":
    harness.main()
