"""The page bridge from a real page: the script library, the transport, the
pack commands, refusals, navigation away from and back to the play page, and
the exit command. One client run walks one test page through its steps; the
page posts what it saw at each step and ends the client with exit(7)."""

import hashlib
import json

import harness

PLAY_PAGE = harness.PAGES / "bridge" / "play.html"
# The page walks through these addresses after /play/, then returns.
ALSO_SERVED = ("/play", "/other/")
STEPS = ("main", "nav:/play", "nav:/play/index.html", "nav:/other/", "back")


def manifest_path():
    return harness.PACK_DIR / "manifest.json"


def bridge_reports(session):
    """The page's reports, keyed by step ("nav:<path>" for navigation steps)."""
    out = {}
    for body in session.posted_reports("bridge"):
        key = "nav:" + body["path"] if body["step"] == "nav" else body["step"]
        out[key] = body
    return out


def missing(key, command):
    return f"invalid args `{key}` for command `{command}`: command {command} missing required key {key}"


def bytes_payload(key, command):
    return (f"invalid args `{key}` for command `{command}`: command {command} expected a value for key "
            f"{key} but the IPC call used a bytes payload")


def wrong_type(found):
    return f"invalid args `digest` for command `model_pack_read`: invalid type: {found}, expected a string"


def refused(name):
    return f"Command {name} not allowed by ACL"


class PageBridge(harness.SessionTest):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=False, play_page=PLAY_PAGE, play_also=ALSO_SERVED)
        cls.manifest_text = manifest_path().read_text(encoding="utf-8")
        cls.manifest = json.loads(cls.manifest_text)
        cls.client = cls.session.launch()

        def all_steps():
            reports = bridge_reports(cls.session)
            if len(reports) == len(STEPS) or not cls.client.running():
                return reports or {"ended": True}
            return None

        cls.reports = harness.wait_until(all_steps, "every step of the bridge page",
                                         timeout=harness.START_DEADLINE + 240)
        cls.status = cls.client.wait_exit()

    def step(self, name):
        self.assertIn(name, self.reports, f"no report of step {name}; stderr:\n{self.client.stderr()}")
        report = self.reports[name]
        self.assertNotIn("crashed", report)
        return report

    def assert_outcomes(self, got, expected):
        """`expected` maps a case to ("ok", value) or ("error", reason)."""
        for case, (kind, want) in expected.items():
            with self.subTest(case=case):
                outcome = got[case]
                if kind == "error":
                    self.assertEqual(outcome, {"ok": False, "reason": want})
                elif kind == "error-prefix":
                    self.assertFalse(outcome["ok"], outcome)
                    self.assertTrue(outcome["reason"].startswith(want), outcome["reason"])
                else:
                    self.assertEqual(outcome, {"ok": True, **want})

    # -- the library and the frames -----------------------------------------

    def test_library_is_there_before_the_first_page_script_on_every_step(self):
        for name in STEPS:
            with self.subTest(step=name):
                self.assertEqual(self.step(name)["firstScriptSaw"], "object")

    def test_library_shape(self):
        self.assertEqual(self.step("main")["library"], {
            "type": "object",
            "frozen": True,
            # Wrappers only for what the shell answers.
            "groups": ["app"],
            "members": ["app", "invoke"],
            "app": ["exit"],
            "transportLeft": "undefined",
            "replaceable": False,
        })

    def test_embedded_frames_have_no_library_and_no_transport(self):
        frames = self.step("main")["frames"]
        self.assertEqual(frames["same-origin"],
                         {"frame": "same-origin", "global": "undefined", "transport": "undefined"})
        # An opaque-origin frame cannot reach the top frame's object either.
        self.assertEqual(frames["sandboxed"], {"frame": "sandboxed", "global": "undefined",
                                               "transport": "undefined", "parentGlobal": "blocked"})

    # -- the pack commands ----------------------------------------------------

    def test_index_is_the_built_in_manifest_whatever_the_call_carries(self):
        want = {"type": "string", "sha256": hashlib.sha256(self.manifest_text.encode()).hexdigest()}
        index = self.step("main")["index"]
        for case in ("none", "empty", "other", "null", "number", "array", "raw"):
            with self.subTest(case=case):
                self.assertEqual(index[case], want)

    def test_every_file_reads_with_its_size_and_sha256(self):
        reads = self.step("main")["reads"]
        files = len(self.manifest["files"])
        self.assertEqual(reads, {"files": files, "checked": files, "failures": []})

    def test_read_failures_are_verbatim(self):
        first = next(iter(self.manifest["files"].values()))
        command = "model_pack_read"
        self.assert_outcomes(self.step("main")["read"], {
            "empty": ("error", missing("digest", command)),
            "null": ("error", missing("digest", command)),
            "number": ("error", missing("digest", command)),
            "array": ("error", missing("digest", command)),
            "raw": ("error", bytes_payload("digest", command)),
            "unknown": ("error", "Model asset unavailable"),
            "upper": ("error", "Model asset unavailable"),
            "digestNull": ("error", wrong_type("null")),
            "digestBool": ("error", wrong_type("boolean `true`")),
            "digestInt": ("error", wrong_type("integer `5`")),
            "digestFloat": ("error", wrong_type("floating point `1.5`")),
            "digestArray": ("error", wrong_type("sequence")),
            "digestObject": ("error", wrong_type("map")),
            "extraMembers": ("ok", {"bytes": first["size"]}),
        })

    # -- refusals ---------------------------------------------------------------

    def test_names_outside_the_access_table_are_refused(self):
        main = self.step("main")
        names = ["Model_pack_read", "MODEL_PACK_INDEX", "no_such_command", "plugin:event|listen",
                 "plugin:window|close", "plugin:app|exit ", "plugin:App|exit"]
        self.assert_outcomes(main["refused"], {name: ("error", refused(name)) for name in names})

    def test_calls_are_capped_far_above_any_real_call(self):
        self.assert_outcomes(self.reports["main"]["sizes"], {
            "bigDigest": ("error", "Call too large: its payload exceeds 1 MiB"),
            "hugeRaw": ("error", "Call too large: its payload exceeds 1 MiB"),
        })

    def test_names_travel_whole(self):
        whole = self.reports["main"]["wholeNames"]
        self.assert_outcomes(whole, {
            "nul": ("error", refused("plugin:app|exit\x00x")),
            "surrogate": ("error", refused("plugin:app|exit\ufffd")),
        })

    def test_lone_surrogates_in_arguments_read_as_replacement_characters(self):
        lone = self.reports["main"]["loneSurrogates"]
        self.assert_outcomes(lone, {"digest": ("error", "Model asset unavailable")})
        self.assertTrue(lone["index"]["ok"], lone["index"])

    def test_calls_are_refused_away_from_the_play_page_and_admitted_back_on_it(self):
        for name in ("nav:/play", "nav:/play/index.html", "nav:/other/"):
            with self.subTest(step=name):
                report = self.step(name)
                self.assertEqual(report["index"], {"ok": False, "reason": refused("model_pack_index")})
                self.assertEqual(report["exitNoCode"], {"ok": False, "reason": refused("plugin:app|exit")})
        back = self.step("back")
        self.assertEqual(back["path"], "/play/")
        self.assertEqual(back["index"], {"ok": True})
        self.assertEqual(back["exitNoCode"], {"ok": False, "reason": missing("code", "exit")})

    def test_a_same_document_move_away_is_refused_by_the_document_address(self):
        main = self.step("main")
        self.assertEqual(main["pushedAway"], {"ok": False, "reason": refused("model_pack_index")})
        self.assertTrue(main["pushedBack"])

    # -- the exit command -------------------------------------------------------

    def test_exit_without_a_usable_code_fails_and_the_app_keeps_running(self):
        main = self.step("main")
        prefix = "invalid args `code` for command `exit`: "
        self.assert_outcomes(main["exit"], {
            "empty": ("error", missing("code", "exit")),
            "null": ("error", missing("code", "exit")),
            "raw": ("error", bytes_payload("code", "exit")),
            "string": ("error-prefix", prefix),
            "fraction": ("error-prefix", prefix),
            "tooLarge": ("error-prefix", prefix),
            "tooSmall": ("error-prefix", prefix),
        })
        self.assertTrue(main["aliveAfterExitErrors"])

    def test_app_exit_7_ends_the_process_with_status_7(self):
        self.assertEqual(self.status, 7, self.client.stderr())


if __name__ == "__main__":
    harness.main()
