"""A web process that dies at every start (here: an extension module that
aborts while it loads, as a broken driver or sandbox would end it): the
client starts at most 3 web processes in 30 s, then explains with a native
label and button (no web page, which would start another process), nothing
restarts by itself, and Reload, pressed once the module is gone, brings the
game back."""

import shutil
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from test_web_process_end import web_processes  # noqa: E402

PAGE = Path(__file__).resolve().parent / "pages" / "main_loop" / "play.html"
EXTENSIONS = "talmire-web-extensions"
ABORTING_MODULE = """
#include <stdlib.h>
void webkit_web_process_extension_initialize_with_user_data(void *extension, void *data) {
  (void)extension; (void)data; abort();
}
"""
FALLBACK_LINE = "explaining without a page"
WATCH_SECONDS = 30


class WebProcessRespawn(unittest.TestCase):
    def test_a_process_that_dies_at_every_start_is_not_restarted_without_end(self):
        with harness.Session(window_manager=True, play_page=PAGE) as s:
            # The client looks for its modules beside its own executable: a
            # copy of both, with the aborting module added.
            folder = s.tmp / "client"
            folder.mkdir()
            shutil.copy2(harness.CLIENT, folder / "talmire-client")
            shutil.copytree(harness.BUILD_DIR / EXTENSIONS, folder / EXTENSIONS)
            source = s.tmp / "abort.c"
            source.write_text(ABORTING_MODULE)
            module = folder / EXTENSIONS / "libaborting.so"
            subprocess.run(["cc", "-shared", "-fPIC", "-o", str(module), str(source)], check=True)

            client = s.launch(executable=folder / "talmire-client")
            window = s.wait_window(client)
            seen = set()
            started = time.monotonic()
            while time.monotonic() - started < WATCH_SECONDS:
                self.assertTrue(client.running(), client.stderr())
                seen.update(web_processes(client.pid))
                time.sleep(0.05)
            err = client.stderr()
            print(f"web processes in {WATCH_SECONDS} s: {len(seen)}; "
                  f"ends said: {err.count('web process ended')}")
            self.assertLessEqual(len(seen), 3)
            self.assertLessEqual(err.count("web process ended"), 3)
            self.assertEqual(err.count(FALLBACK_LINE), 1, err)
            self.assertEqual(s.reports("ready"), [])

            # The player fixes the cause and presses Reload (it has the focus).
            module.unlink()
            s.focus(window)
            s.key(window, "Return")
            ready = s.wait_report("ready", timeout=harness.START_DEADLINE)
            self.assertGreater(int(ready["files"]), 0)
            self.assertTrue(client.running())


if __name__ == "__main__":
    unittest.main(verbosity=2)
