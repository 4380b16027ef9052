#!/usr/bin/env python3
"""The tree's rule checks catch what they name: each one run over a small
tree of its own that holds one fault, and over the same tree without it."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(HERE))

import include_check  # noqa: E402


def write(root: pathlib.Path, relative: str, text: str) -> pathlib.Path:
    path = root / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")
    return path


class IncludeCheck(unittest.TestCase):
    # (the including file, what it includes, whether that breaks a rule)
    CASES = [
        ("src/shell/app/a.cpp", '"shell/core/h.hpp"', False),
        ("src/shell/core/a.cpp", '"shell/app/h.hpp"', True),
        ("src/shell/ipc/a.cpp", '"shell/page/h.hpp"', True),  # side by side
        ("src/shell/context/a.cpp", '"shell/page/h.hpp"', False),
        ("src/shell/url/a.cpp", '"h.hpp"', False),  # its own folder
        ("src/shell/url/a.cpp", '"../acl/h.hpp"', True),  # relative, above it
        ("src/shell/platform/gtk/web_view/a.cpp", '"shell/platform/gtk/window/h.hpp"', True),
        ("src/shell/platform/gtk/window/a.cpp", '"shell/platform/gtk/web_view/h.hpp"', False),
        ("src/shell/platform/gtk/bridge/wire/a.cpp", '"shell/platform/gtk/bridge/host/h.hpp"', True),
        ("src/shell/platform/gtk/app/a.cpp", '"model_pack/h.hpp"', True),  # denied
        ("src/lib/a.cpp", '"model_pack/h.hpp"', False),
        ("src/shell/core/a.cpp", "<gtk/gtk.h>", True),  # a toolkit in the neutral core
        ("src/shell/core/a.cpp", "<linux/memfd.h>", True),
        ("src/shell/platform/gtk/app/a.cpp", "<gtk/gtk.h>", False),
        ("src/shell/page/a.cpp", '"talmire_shell_data.hpp"', False),  # generated, its own
        ("src/shell/core/a.cpp", '"talmire_shell_data.hpp"', True),
        ("src/shell/newlayer/a.cpp", '"shell/core/h.hpp"', True),  # a folder in no layer
        ("tests/unit/ipc/a_test.cpp", '"shell/platform/gtk/glib/h.hpp"', True),
        ("tests/unit/ipc/a_test.cpp", '"shell/app/h.hpp"', False),
    ]

    def test_each_include_is_judged_by_the_table(self):
        for source, include, faulty in self.CASES:
            with self.subTest(source=source, include=include), tempfile.TemporaryDirectory() as tmp:
                root = pathlib.Path(tmp)
                for folder in ("shell/core", "shell/acl", "shell/app", "shell/page", "model_pack",
                               "shell/platform/gtk/window", "shell/platform/gtk/web_view",
                               "shell/platform/gtk/bridge/host",
                               "shell/platform/gtk/glib", "shell/url"):
                    write(root, f"src/{folder}/h.hpp", "#pragma once\n")
                path = write(root, source, f"#include {include}\n")
                faults = include_check.check_file(path, root)
                self.assertEqual(bool(faults), faulty, faults)
                result = subprocess.run([sys.executable, str(HERE / "include_check.py"),
                                         "--root", str(root)], capture_output=True, text=True)
                self.assertEqual(result.returncode, 1 if faulty else 0, result.stdout)

    def test_the_tree_keeps_the_order(self):
        result = subprocess.run([sys.executable, str(HERE / "include_check.py")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class FormatCheck(unittest.TestCase):
    def run_check(self, root: pathlib.Path, *extra: str) -> subprocess.CompletedProcess:
        return subprocess.run([sys.executable, str(HERE / "format_check.py"), "--root", str(root),
                               *extra], capture_output=True, text=True)

    def test_a_file_the_formatter_would_change_fails_until_formatted(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            shutil.copy(ROOT / ".clang-format", root / ".clang-format")
            write(root, "src/shell/core/good.hpp", "#pragma once\n\nint good();\n")
            write(root, "tests/unit/bad.cpp", "int  bad( ) {return 1;}\n")
            before = self.run_check(root)
            self.assertEqual(before.returncode, 1, before.stdout + before.stderr)
            self.assertIn("not formatted: tests/unit/bad.cpp", before.stdout)
            self.assertNotIn("good.hpp", before.stdout)
            self.assertEqual(self.run_check(root, "--fix").returncode, 0)
            after = self.run_check(root)
            self.assertEqual(after.returncode, 0, after.stdout + after.stderr)


if __name__ == "__main__":
    unittest.main()
