"""The client on Wayland with no X display (weston, headless): the page
reads the whole pack with every SHA-256 matching, its exit status ends the
client, and it gets the size the window settings name at output scales 1
and 2, whatever the window's own title bar takes."""

import json
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
import wayland  # noqa: E402

PROBE = Path(__file__).resolve().parent / "pages" / "pack_probe.html"


def pack_files():
    manifest = harness.PACK_DIR / "manifest.json"
    return len(json.loads(manifest.read_text(encoding="utf-8"))["files"])


class OnWayland(unittest.TestCase):
    def test_pack_exit_status_and_size_at_scales_1_and_2(self):
        files = pack_files()
        for scale in (1, 2):
            with self.subTest(scale=scale), wayland.WaylandSession(scale=scale, play_page=PROBE) as session:
                client = session.launch()
                load = session.wait_report("load", timeout=harness.START_DEADLINE)
                pack = session.wait_report("pack", timeout=harness.START_DEADLINE)
                self.assertEqual(client.wait_exit(), 7, client.stderr())
                self.assertEqual((load["w"], load["h"], load["dpr"]), ("1440", "960", str(scale)))
                self.assertEqual(pack, {"kind": "pack", "files": str(files), "checked": str(files),
                                        "failures": ""})
                self.assertNotIn("CRITICAL", client.stderr())


if __name__ == "__main__":
    unittest.main(verbosity=2)
