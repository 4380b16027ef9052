"""The bridge's transport under load: many calls in flight at once each
settle with their own reply, and large replies, which travel in memory
files, leave no descriptor or mapping behind in either process."""

import json
import os
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

PAGE = Path(__file__).resolve().parent / "pages" / "bridge_transport" / "play.html"
MEMORY_FILE_NAME = "talmire-reply"


def descendants(root):
    """`root` and every process below it (the web processes included)."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        parent = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(parent, []).append(int(entry.name))
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def memory_file_traces(pid):
    """Open descriptors and mappings of reply memory files in process `pid`."""
    traces = []
    fd_dir = Path(f"/proc/{pid}/fd")
    try:
        for fd in fd_dir.iterdir():
            try:
                if MEMORY_FILE_NAME in os.readlink(fd):
                    traces.append(f"fd {fd.name}")
            except OSError:
                pass
        traces += [line for line in Path(f"/proc/{pid}/maps").read_text().splitlines()
                   if MEMORY_FILE_NAME in line]
    except OSError:
        pass  # the process ended meanwhile
    return traces


class BridgeTransport(harness.SessionTest):
    @classmethod
    def open_session(cls):
        return harness.Session(window_manager=False, play_page=PAGE)

    @classmethod
    def start_client(cls):
        cls.client = cls.session.launch()

        def reported():
            assert cls.client.running(), "the client ended early:\n" + cls.client.stderr()
            for entry in cls.session.requests():
                if entry["method"] == "POST" and entry["path"] == "/report?kind=bridge-transport":
                    return json.loads(entry["body"])
            return None

        cls.report = harness.wait_until(reported, "the transport page's report",
                                        timeout=harness.START_DEADLINE + 300)

    def test_every_call_in_flight_settles_with_its_own_reply(self):
        self.assertNotIn("crashed", self.report)
        files = self.report["burst"]["files"]
        self.assertEqual(self.report["burst"], {"files": files, "checked": files, "failures": []})
        self.assertTrue(self.report["indexOk"])
        for round_ in self.report["rounds"]:
            self.assertEqual(round_, {"files": files, "checked": files, "failures": []})

    def test_no_memory_file_is_left_open_or_mapped(self):
        self.assertTrue(self.client.running())
        processes = descendants(self.client.pid)
        self.assertGreater(len(processes), 1, "no web process found below the client")

        def clean():
            left = {pid: traces for pid in processes if (traces := memory_file_traces(pid))}
            return None if left else True

        try:
            harness.wait_until(clean, "reply memory files to be released", timeout=30)
        except harness.Timeout:
            left = {pid: memory_file_traces(pid) for pid in processes}
            self.fail(f"memory files still held: { {p: t for p, t in left.items() if t} }")


if __name__ == "__main__":
    unittest.main()
