"""The bridge's transport under load: every file of the pack read with all
calls, 8 and 64 in flight, each settling with its own reply (SHA-256
checked); raw replies travel in one reply arena per web page, or in sealed
memory files when it is full. Afterwards no reply file is left open or
mapped, each process maps the arena at most once, the arena's slots come
back while the page makes no further call, calls that fit a packet take
the page's lane, and a page reload with another whole-pack read leaves the
UI process with the descriptors it had."""

import harness
import processes
from processes import descendants

PAGE = harness.PAGES / "bridge_transport" / "play.html"
REPLY_FILE = "talmire-reply"  # a per-reply file's name (the arena is talmire-reply-arena)
ARENA = "talmire-reply-arena"


def memory_file_traces(pid, name=REPLY_FILE):
    """Open descriptors ("fd N") and mappings (lines of maps) of memory files
    called `name` in process `pid`."""
    return [what for _, what in processes.memory_file_uses(pid, name)]


def descriptors(pid):
    """What each open descriptor of `pid` refers to (process ids in /proc
    paths read as N), but for the memory monitor's files."""
    out = {}
    for fd, target in processes.descriptors(pid).items():
        target = processes.pid_free(target)
        if not processes.memory_monitor(target):
            out[fd] = target
    return out


def descriptor_count(pid):
    return len(descriptors(pid))


class BridgeTransport(harness.SessionTest):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=False, play_page=PAGE)
        # Traced: the UI process says how many arena slots the page holds
        # whenever answers hand some over or the page gives some back.
        cls.client = cls.session.launch(env=dict(cls.session.client_env(), TALMIRE_BRIDGE_TRACE="1"))
        cls.first = cls.wait_phase(1)
        processes = descendants(cls.client.pid)

        # The page makes no call from its report until the reload.
        def slots_held():
            held = [d for side, event, _, d in harness.parse_trace(cls.client.stderr())
                    if (side, event) == ("ui", "slots_held")]
            return held[-1] if held else None

        try:
            cls.slots_back = harness.wait_until(lambda: slots_held() == 0, "every arena slot given back",
                                                timeout=60)
        except harness.Timeout:
            cls.slots_back = slots_held()

        def settled():
            left = {pid: traces for pid in processes if (traces := memory_file_traces(pid))}
            return None if left else True

        harness.wait_until(settled, "reply memory files to be released", timeout=60)
        cls.arena_maps = {pid: memory_file_traces(pid, ARENA) for pid in processes}
        cls.fds_before = descriptor_count(cls.client.pid)
        cls.fd_targets_before = descriptors(cls.client.pid)
        cls.session.raise_flag("reload")
        cls.second = cls.wait_phase(2)

    @classmethod
    def wait_phase(cls, phase):
        def reported():
            assert cls.client.running(), "the client ended early:\n" + cls.client.stderr()
            for body in cls.session.posted_reports("bridge-transport"):
                if "crashed" in body or body.get("phase") == phase:
                    return body
            return None

        report = harness.wait_until(reported, f"the transport page's report {phase}",
                                    timeout=harness.START_DEADLINE + 300)
        if "crashed" in report:
            raise AssertionError("the transport page failed: " + report["crashed"])
        return report

    def test_every_call_in_flight_settles_with_its_own_reply(self):
        files = self.first["burst"]["files"]
        self.assertEqual(files, 448)
        self.assertEqual(self.first["burst"], {"files": files, "checked": files, "failures": []})
        self.assertTrue(self.first["indexOk"])
        self.assertEqual(len(self.first["rounds"]), 2)  # 8 and 64 in flight
        for round_ in self.first["rounds"] + self.second["rounds"]:
            self.assertEqual(round_, {"files": files, "checked": files, "failures": []})

    def test_calls_take_the_page_lane_once_the_document_has_an_answer(self):
        # Each document's first message goes the engine's way; once it is
        # answered, the calls that fit a packet take the lane.
        events = [(side, event) for side, event, _, _ in harness.parse_trace(self.client.stderr())]
        engine, lane = events.count(("web", "round_trip")), events.count(("web", "lane_round_trip"))
        self.assertGreater(engine, 0)
        self.assertGreater(lane, engine)
        # Each batch sent by the lane is answered once.
        self.assertEqual(events.count(("ui", "lane_packet")), lane)

    def test_each_documents_first_message_goes_the_engines_way(self):
        # The first page and the reloaded one: what each sent first, by
        # when it was sent.
        trace = harness.parse_trace(self.client.stderr())
        documents = [start for side, event, start, _ in trace if (side, event) == ("web", "document")]
        sent = sorted((start, event) for side, event, start, _ in trace
                      if side == "web" and event in ("round_trip", "lane_round_trip"))
        calling = []
        for n, document in enumerate(documents):
            until = documents[n + 1] if n + 1 < len(documents) else float("inf")
            own = [event for start, event in sent if document <= start < until]
            if own:
                calling.append(own)
        self.assertEqual(len(calling), 2)
        for own in calling:
            self.assertEqual(own[0], "round_trip")
            self.assertIn("lane_round_trip", own)

    def test_the_slots_come_back_without_another_call(self):
        self.assertIs(self.slots_back, True, f"the page still holds {self.slots_back} arena slots")

    def test_each_process_maps_the_arena_at_most_once(self):
        maps = {pid: [t for t in traces if not t.startswith("fd ")]
                for pid, traces in self.arena_maps.items()}
        self.assertTrue(any(maps.values()), "no process maps the reply arena")
        for pid, lines in maps.items():
            self.assertLessEqual(len(lines), 1, f"process {pid} maps the arena more than once: {lines}")

    def test_no_reply_file_is_left_and_the_descriptors_come_back_after_a_reload(self):
        self.assertTrue(self.client.running())
        processes = descendants(self.client.pid)
        self.assertGreater(len(processes), 1, "no web process found below the client")

        def clean():
            left = {pid: traces for pid in processes if (traces := memory_file_traces(pid))}
            # No more than before: a descriptor that was passing through when
            # the first count was taken (a message's descriptor list, a
            # worker's wake-up file) may be gone by now.
            return None if left or descriptor_count(self.client.pid) > self.fds_before else True

        try:
            harness.wait_until(clean, "reply files released and descriptors back", timeout=60)
        except harness.Timeout:
            left = {pid: memory_file_traces(pid) for pid in processes}
            now = descriptors(self.client.pid)
            new = {fd: t for fd, t in now.items() if self.fd_targets_before.get(fd) != t}
            self.fail(f"memory files still held: { {p: t for p, t in left.items() if t} }; "
                      f"descriptors {len(now)} vs {self.fds_before} before; new or changed: {new}")


if __name__ == "__main__":
    harness.main()
