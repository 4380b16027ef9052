#!/usr/bin/env python3
"""The tree's C++ files as clang-format (the repo's .clang-format) writes them.

Without --fix, lists every file the formatter would change and exits 1; with
--fix, rewrites them (`make format`). Exits 2 when the formatter cannot run.
"""

import argparse
import pathlib
import shutil
import subprocess
import sys

FOLDERS = ("src", "tools", "tests", "bench")
SUFFIXES = (".cpp", ".hpp")


def sources(root: pathlib.Path) -> list[pathlib.Path]:
    found = []
    for folder in FOLDERS:
        found += [p for p in (root / folder).rglob("*") if p.suffix in SUFFIXES and p.is_file()]
    return sorted(found)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", type=pathlib.Path, default=pathlib.Path(__file__).parents[2])
    parser.add_argument("--clang-format", default="clang-format")
    parser.add_argument("--fix", action="store_true")
    args = parser.parse_args()

    tool = shutil.which(args.clang_format)
    if tool is None:
        print(f"format_check: {args.clang_format} not found", file=sys.stderr)
        return 2
    files = sources(args.root.resolve())
    if not files:
        print(f"format_check: no C++ files under {args.root}", file=sys.stderr)
        return 2
    if args.fix:
        result = subprocess.run([tool, "-i", *map(str, files)], check=False)
        return 0 if result.returncode == 0 else 2

    # One run over every file: the formatter reports each change as an error
    # line that starts with the file's path.
    result = subprocess.run([tool, "--dry-run", "--Werror", "--style=file", *map(str, files)],
                            capture_output=True, text=True, check=False)
    names = {str(p): p for p in files}
    changed = sorted({names[line.split(":", 1)[0]].relative_to(args.root.resolve())
                      for line in result.stderr.splitlines()
                      if line.split(":", 1)[0] in names and ": error:" in line})
    if result.returncode != 0 and not changed:
        print(f"format_check: {tool} failed: {result.stderr}", file=sys.stderr)
        return 2
    for path in changed:
        print(f"not formatted: {path}")
    if changed:
        print(f"{len(changed)} of {len(files)} files differ from clang-format; run `make format`")
        return 1
    print(f"{len(files)} files formatted")
    return 0


if __name__ == "__main__":
    sys.exit(main())
