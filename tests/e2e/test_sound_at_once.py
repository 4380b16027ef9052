"""Sound from the first frame: the play page makes a Web Audio context and a
media element with sound as it loads, with no input event at all; the
context runs and its clock moves, and play() resolves. Only the play page
gets this: sent to another page of the same server, the same script is
refused sound until a gesture, as the engine's default has it."""

import math
import struct
import tempfile
import wave
from pathlib import Path

import harness

PROBE = harness.PAGES / "sound_probe.html"


def write_tone(path, seconds=2, rate=8000):
    """A short 440 Hz tone, mono, 16 bits."""
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(2 * math.pi * 440 * i / rate)))
                                 for i in range(seconds * rate)))


class SoundAtOnce(harness.SessionTest):
    @classmethod
    def setUpClass(cls):
        cls.files = tempfile.TemporaryDirectory(prefix="talmire-sound-")
        cls.addClassCleanup(cls.files.cleanup)
        tone = Path(cls.files.name) / "tone.wav"
        write_tone(tone)
        # No window manager: nothing gives the window focus or input.
        cls.session = cls.open_session(window_manager=False, play_page=PROBE, play_also=("/elsewhere/",),
                                       server_args=("--serve", f"/e2e/tone.wav={tone}"))
        cls.client = cls.session.launch()

    def test_the_play_page_plays_sound_at_once_and_no_other(self):
        s = self.session
        on_play_page = lambda r: r["path"] == "/play/"  # noqa: E731
        self.assertEqual(s.wait_report("play", where=on_play_page, timeout=harness.START_DEADLINE)["play"],
                         "resolved")
        audio = s.wait_report("audio", where=on_play_page)
        self.assertEqual(audio["state"], "running", audio)
        self.assertGreater(float(audio["time"]), 0.5, "the sound's clock moved")

        s.raise_flag("leave")
        elsewhere = s.wait_report("play", where=lambda r: r["path"] == "/elsewhere/")
        self.assertEqual((elsewhere["play"], elsewhere["state"]), ("NotAllowedError", "suspended"))
        self.assertTrue(self.client.running())


if __name__ == "__main__":
    harness.main()
