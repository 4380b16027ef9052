"""The installed client. This build is installed with `cmake --install` into a
temporary DESTDIR under the prefix /usr; the tests check the layout it
leaves, the desktop entry and the icons, and run the installed command the
way the desktop entry starts it (by name, from the prefix's bin/ on the
PATH) against the stand-in server: the play page reads every pack file
through the bridge and checks its SHA-256, and closing the window ends the
client with 0. The installed executable looks for its web-process extension
only beside its own real path: without the installed copy, start-up fails
and names that folder, although the build folder still holds a copy."""

import json
import os
import shutil
import struct
import subprocess
import tempfile
from pathlib import Path

import harness

PREFIX = "/usr"
IDENTIFIER = "net.talmire.client"
COMMAND = "talmire-client"
EXTENSION_DIR = "talmire-web-extensions"
ICON_SIZES = (16, 32, 48, 64, 128, 256, 512)
ICON_SET = harness.SOURCE_DIR / "config" / "icons"

EXPECTED_LAYOUT = {
    f"bin/{COMMAND}": "link",
    f"lib/{COMMAND}/{COMMAND}": "file",
    f"lib/{COMMAND}/{EXTENSION_DIR}/libtalmire-web-extension.so": "file",
    f"share/applications/{IDENTIFIER}.desktop": "file",
    f"share/doc/{COMMAND}/copyright": "file",
    f"share/doc/{COMMAND}/changelog.gz": "file",
    f"share/man/man1/{COMMAND}.1.gz": "file",
    **{f"share/icons/hicolor/{n}x{n}/apps/{IDENTIFIER}.png": "file" for n in ICON_SIZES},
}

DESKTOP_ENTRY = {
    "Type": "Application",
    "Name": "TALMIRE",
    "Comment": "TALMIRE desktop client",  # the package information's description
    "Exec": COMMAND,
    "TryExec": COMMAND,
    "Icon": IDENTIFIER,
    "Terminal": "false",
    "Categories": "Game;",
    "StartupWMClass": COMMAND,  # on X11 the desktop matches the window to the entry by it
}


def manifest_path():
    return harness.PACK_DIR / "manifest.json"


def png_size(path):
    data = Path(path).read_bytes()[:24]
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", f"{path} is not a PNG image"
    return struct.unpack(">II", data[16:24])


def run(argv):
    return subprocess.run(argv, capture_output=True, text=True, timeout=60, check=False)


def desktop_entry(path):
    fields = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines()[1:]:
        key, _, value = line.partition("=")
        fields[key] = value
    return fields


class Installed(harness.SessionTest):
    @classmethod
    def setUpClass(cls):
        cls.destdir = Path(tempfile.mkdtemp(prefix="talmire-install-")).resolve()
        cls.addClassCleanup(shutil.rmtree, cls.destdir, ignore_errors=True)
        subprocess.run(["cmake", "--install", str(harness.BUILD_DIR), "--prefix", PREFIX],
                       env={**os.environ, "DESTDIR": str(cls.destdir)}, check=True, capture_output=True,
                       timeout=600)
        cls.root = cls.destdir / PREFIX.lstrip("/")
        cls.session = cls.open_session(window_manager=True)

    def installed_env(self):
        """The client's environment, with the installed bin/ first on the PATH."""
        env = self.session.client_env()
        env["PATH"] = os.pathsep.join([str(self.root / "bin"), os.environ.get("PATH", os.defpath)])
        return env

    def summary(self, client):
        """The summary the play page posts once it has checked every file (None before)."""
        assert client.running(), "the client ended early:\n" + client.stderr()
        summaries = self.session.posted_reports("summary")
        return summaries[0] if summaries else None

    def entry(self):
        return desktop_entry(self.root / "share" / "applications" / f"{IDENTIFIER}.desktop")

    # -- the layout -----------------------------------------------------------

    def test_layout(self):
        found = {}
        for path in self.destdir.rglob("*"):
            if path.is_symlink():
                found[str(path.relative_to(self.root))] = "link"
            elif path.is_file():
                found[str(path.relative_to(self.root))] = "file"
        self.assertEqual(found, EXPECTED_LAYOUT)

    def test_command_is_a_relative_link_to_the_executable(self):
        link = self.root / "bin" / COMMAND
        self.assertEqual(os.readlink(link), f"../lib/{COMMAND}/{COMMAND}")
        self.assertEqual(link.resolve(), self.root / "lib" / COMMAND / COMMAND)
        self.assertTrue(os.access(link, os.X_OK))

    def test_desktop_entry(self):
        path = self.root / "share" / "applications" / f"{IDENTIFIER}.desktop"
        check = run(["desktop-file-validate", str(path)])
        self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""))
        self.assertEqual(path.read_text(encoding="utf-8").splitlines()[0], "[Desktop Entry]")
        self.assertEqual(self.entry(), DESKTOP_ENTRY)
        # The command it runs and the icon it names are both installed.
        self.assertTrue((self.root / "bin" / DESKTOP_ENTRY["Exec"]).exists())
        self.assertTrue((self.root / "share" / "icons" / "hicolor" / "128x128" / "apps" /
                         f"{DESKTOP_ENTRY['Icon']}.png").exists())

    def test_icons_are_the_icon_set_at_each_size(self):
        icns = (ICON_SET / "icon.icns").read_bytes()
        for size in ICON_SIZES:
            with self.subTest(size=size):
                icon = self.root / "share" / "icons" / "hicolor" / f"{size}x{size}" / "apps" / f"{IDENTIFIER}.png"
                self.assertEqual(png_size(icon), (size, size))
                data = icon.read_bytes()
                if size == 128:
                    self.assertEqual(data, (ICON_SET / "128x128.png").read_bytes())
                elif size == 48:
                    # The icon set has 48 pixels only as a bitmap in icon.ico (its third entry).
                    entry = f"{ICON_SET / 'icon.ico'}[2]"
                    self.assertEqual(run(["identify", "-format", "%wx%h", entry]).stdout, "48x48")
                    same = run(["compare", "-metric", "AE", entry, str(icon), "null:"])
                    self.assertEqual((same.returncode, same.stderr.strip()), (0, "0"))
                else:
                    self.assertIn(data, icns)

    # -- runs -----------------------------------------------------------------

    def test_installed_command_reads_the_pack_and_ends_with_0_when_closed(self):
        client = self.session.launch(executable=self.entry()["Exec"], env=self.installed_env())
        window = self.session.wait_window(client)
        wm_class = f'WM_CLASS(STRING) = "{DESKTOP_ENTRY["StartupWMClass"]}", "{DESKTOP_ENTRY["StartupWMClass"]}"'
        self.assertEqual(self.session.xprop(window, "WM_CLASS").strip(), wm_class)
        summary = harness.wait_until(lambda: self.summary(client), "the play page's summary",
                                     timeout=harness.START_DEADLINE + 240)
        manifest = json.loads(manifest_path().read_text(encoding="utf-8"))
        self.assertTrue(summary["bridge"], summary)
        self.assertEqual(summary["files"], len(manifest["files"]))
        self.assertEqual((summary["ok"], summary["mismatches"]), (True, 0), summary)
        self.session.wmctrl("-i", "-c", hex(window))
        self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.assertEqual(self.session.find_windows(harness.TITLE, client.pid), [])

    def test_without_its_extension_start_up_fails_naming_the_folder(self):
        extension = self.root / "lib" / COMMAND / EXTENSION_DIR
        self.assertTrue(list((harness.BUILD_DIR / EXTENSION_DIR).glob("*.so")))
        away = extension.with_name(EXTENSION_DIR + ".away")
        extension.rename(away)
        try:
            before = len(self.session.requests())
            client = self.session.launch(executable=COMMAND, env=self.installed_env())
            self.assertEqual(client.wait_exit(), 101)
            self.assertIn("fatal error in thread 'main': TALMIRE could not start: "
                          f"web-process extension missing in {extension}\n", client.stderr())
            self.assertEqual(self.session.requests()[before:], [])
        finally:
            away.rename(extension)


if __name__ == "__main__":
    harness.main()
