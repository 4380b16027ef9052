"""A build for a game server that isolates its pages (TALMIRE_CROSS_ORIGIN_ISOLATED;
the test client is that build of the client). An isolated page gets what a
threaded engine needs: SharedArrayBuffer, a worker blocked in Atomics.wait
that the page wakes, and one shared WebAssembly.Memory that two workers count
in with atomics; frames and workers it makes itself are isolated with it.
No document or worker without isolation runs a script: not a page served
without the headers, not one reached by a redirect from an isolated
address, not one the page goes to itself, not a frame or a worker script
without COEP inside an isolated page, no shared or service worker, no
window it opens. The refused page is explained (the failed-start page,
named not_isolated), and Try again loads the start address."""

import harness

PAGES = harness.PAGES / "isolation"
PROBE = PAGES / "threads_probe.html"
FRAME = PAGES / "frame.html"
WORKER = PAGES / "worker.js"
WOULD_RUN = PAGES / "would_run.html"


class IsolatedPage(harness.SessionTest):
    @classmethod
    def setUpClass(cls):
        served = {"/iso/frame.html": FRAME, "/plain/frame.html": FRAME, "/iso/worker.js": WORKER,
                  "/plain/worker.js": WORKER, "/e2e/shared_counter.wasm": harness.SHARED_COUNTER_WASM}
        cls.session = cls.open_session(window_manager=False, play_page=PROBE, isolate=("/play/", "/e2e/", "/iso/"),
                                       server_args=[a for path, file in served.items()
                                                    for a in ("--serve", f"{path}={file}")])
        cls.client = cls.session.launch(executable=harness.ISOLATED_CLIENT)
        cls.probe = cls.session.wait_report("threads", timeout=harness.START_DEADLINE)

    def test_an_isolated_page_gets_threads(self):
        self.assertEqual({k: self.probe[k] for k in ("isolated", "sab", "wait", "counter")},
                         {"isolated": "true", "sab": "function", "wait": "ok", "counter": "200000"},
                         self.probe)

    def test_frames_and_workers_it_makes_are_isolated_too(self):
        made = ("srcdoc", "data", "blob", "blank", "blobWorker", "isolatedWorker")
        self.assertEqual({k: self.probe.get(k) for k in made}, {k: "true/function" for k in made},
                         self.probe)

    def test_no_worker_outside_isolation(self):
        # Shared and service workers run unisolated in this engine: off. A
        # worker script without COEP does not start.
        self.assertEqual((self.probe["sharedWorker"], self.probe["serviceWorker"], self.probe["plainWorker"]),
                         ("undefined", "undefined", "refused"))

    def test_a_frame_without_coep_runs_no_script(self):
        s = self.session
        # Each frame's load event comes after its scripts would have run.
        for name in ("isolated", "plain"):
            s.wait_report("frame-loaded", where=lambda r, name=name: r["name"] == name)
        s.wait_report("frame-ran", where=lambda r: r["name"] == "isolated")
        self.assertEqual([r["name"] for r in s.reports("frame-ran")], ["isolated"])
        self.assertTrue(self.client.running())

    def test_no_window_opens(self):
        self.assertEqual(self.probe["popup"], "null")
        self.assertNotIn("popup", [r["name"] for r in self.session.reports("frame-ran")])


class PagesWithoutIsolation(harness.SessionTest):
    """One client: the play page without the headers, then the play page
    redirected to an address without them; each refused and explained, and
    no script of either runs; then the server isolates, Try again starts
    the game, and the game going to a page without the headers itself is
    refused too."""

    def setUp(self):
        self.s = self.open_session(window_manager=True, play_page=WOULD_RUN, server=False)

    def serve(self, isolate, redirect=False):
        s = self.s
        s.stop_server()
        s.isolate = isolate
        s.server_args = ("--serve", f"/plain/landing.html={WOULD_RUN}")
        if redirect:
            s.server_args += ("--redirect", "/play/=/plain/landing.html")
        s.start_server()

    def refusals(self, client):
        """The addresses of the main frames refused (the warning's detail:
        main-frame ADDRESS)."""
        return [detail.split(" ", 1)[1] for detail in harness.warned("not_isolated_refused", client.stderr())
                if detail.startswith("main-frame ")]

    def wait_refused(self, client, window, count):
        """Waits for the `count`th refusal of a main frame and for the
        failed-start page naming it; returns the refused address."""
        s = self.s
        harness.wait_until(lambda: len(self.refusals(client)) >= count and
                           harness.warned("failed_start_page", client.stderr()).count("not_isolated") >= count,
                           "the refusal and its explanation", timeout=harness.START_DEADLINE)
        s.wait_own_page(window, "the failed-start page", timeout=harness.STEP_DEADLINE)
        return self.refusals(client)[count - 1]

    def try_again(self, window):
        self.s.focus(window)
        self.s.key(window, "Return")  # Try again has the keyboard focus

    def test_refused_explained_and_try_again(self):
        s = self.s
        self.serve(isolate=("/e2e/",))  # the play page without the headers
        client = s.launch(executable=harness.ISOLATED_CLIENT)
        window = s.wait_window(client)
        self.assertEqual(self.wait_refused(client, window, 1), harness.START_ADDRESS)

        # The play page isolated, but redirected to a page that is not.
        self.serve(isolate=("/play/", "/e2e/"), redirect=True)
        self.try_again(window)
        refused = self.wait_refused(client, window, 2)
        self.assertEqual(refused.split("/", 3)[3], "plain/landing.html")
        self.assertIn("/plain/landing.html", [e["path"] for e in s.requests()])

        # Neither page ran a script; once the server isolates the page, Try
        # again shows it and it runs.
        self.serve(isolate=("/play/", "/e2e/"))
        self.try_again(window)
        load = s.wait_report("load", timeout=harness.START_DEADLINE)
        self.assertEqual(load["path"], "/play/")
        self.assertEqual([r["path"] for r in s.reports("ran")], ["/play/"])
        self.assertEqual(len(self.refusals(client)), 2)

        # The game goes to a page without the headers itself.
        s.raise_flag("leave")
        refused = self.wait_refused(client, window, 3)
        self.assertEqual(refused.split("/", 3)[3], "plain/landing.html")
        self.assertEqual([r["path"] for r in s.reports("ran")], ["/play/"])
        s.focus(window)
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
