"""A web process that dies at every start (here: an extension module that
aborts while it loads, as a broken driver or sandbox would end it): the
client starts at most 3 web processes in 30 s, then explains with a native
label and button (no web page, which would start another process), nothing
restarts by itself, and Reload, pressed once the module is gone, brings the
game back."""

import shutil
import subprocess
import time

import harness
from processes import web_processes

PAGE = harness.PAGES / "main_loop" / "play.html"
EXTENSIONS = "talmire-web-extensions"
ABORTING_MODULE = """
#include <stdlib.h>
void webkit_web_process_extension_initialize_with_user_data(void *extension, void *data) {
  (void)extension; (void)data; abort();
}
"""
WATCH_SECONDS = 30


class WebProcessRespawn(harness.SessionTest):
    def test_a_process_that_dies_at_every_start_is_not_restarted_without_end(self):
        s = self.open_session(window_manager=True, play_page=PAGE)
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
        ends = harness.warned("web_process_ended", err)
        print(f"web processes in {WATCH_SECONDS} s: {len(seen)}; ends said: {len(ends)}")
        self.assertLessEqual(len(seen), 3)
        self.assertLessEqual(len(ends), 3)
        self.assertEqual(len(harness.warned("web_process_cannot_stay_up", err)), 1, err)
        self.assertEqual(s.reports("ready"), [])

        # The player fixes the cause and presses Reload (it has the focus).
        module.unlink()
        s.focus(window)
        s.key(window, "Return")
        ready = s.wait_report("ready", timeout=harness.START_DEADLINE)
        self.assertGreater(int(ready["files"]), 0)
        self.assertTrue(client.running())


if __name__ == "__main__":
    harness.main()
