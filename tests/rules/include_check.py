#!/usr/bin/env python3
"""Includes run one way: a folder of src/ includes only its own headers and
those of the layers below it, as LAYERS orders them.

Each `#include "..."` of a file under src/ (and of the neutral unit tests) is
resolved to the folder it names: a path from src/ (shell/..., lib/...,
model_pack/...), a path from the including file's folder, or a generated
header that GENERATED admits for that folder. Prints every include that
breaks a rule and exits 1; exits 0 when none does.
"""

import argparse
import pathlib
import re
import sys

# Lowest first. A folder takes the rule of the nearest entry at or above it;
# it may include its own entry's headers and those of every earlier row, not
# those of an entry in its own row (side by side, neither knows the other).
LAYERS = [
    ["shell/core"],
    ["shell/url"],
    ["shell/acl"],
    ["shell/ipc", "shell/page"],
    ["shell/context"],
    ["shell/menu"],
    ["shell/app", "shell/web_view"],
    ["model_pack"],
    ["shell/platform/gtk/glib"],
    ["shell/platform/gtk/bridge/wire"],
    ["shell/platform/gtk/bridge/host", "shell/platform/gtk/bridge/web_extension"],
    ["shell/platform/gtk/bridge"],
    ["shell/platform/gtk/web_view"],
    ["shell/platform/gtk/window"],
    ["shell/platform/gtk/menu"],
    ["shell/platform/gtk/app"],
    ["shell/platform/gtk"],
    ["lib"],
    [""],  # src/main.cpp
]

# Below the order, what an entry may still not include.
DENIED = {
    # A backend serves the core; the program's own parts are not its business.
    "shell/platform": ["model_pack"],
    # The neutral layers' tests build without a backend.
    "tests/unit": ["shell/platform"],
}

# The neutral layers hold no toolkit types and no Linux-only calls.
NEUTRAL = ["shell/core", "shell/url", "shell/acl", "shell/ipc", "shell/page", "shell/context",
           "shell/menu", "shell/app", "shell/web_view", "model_pack", "lib", "tests/unit"]
TOOLKIT_HEADER = re.compile(r"^(glib|gio|gobject|gdk|gtk|webkit|jsc|linux)[-/.]")

# Headers the build generates, and who may include them.
GENERATED = {
    "shell/page": ["talmire_shell_data.hpp"],
    "model_pack": ["talmire_pack_embedded.hpp"],
    "lib": ["talmire/build_settings.hpp", "talmire_config_data.hpp"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE_FOLDERS = ("shell/", "lib/", "model_pack/")


def entry_of(folder: str, entries) -> str | None:
    """The nearest entry at or above `folder`."""
    best = None
    for entry in entries:
        if folder == entry or (entry != "" and folder.startswith(entry + "/")):
            if best is None or len(entry) > len(best):
                best = entry
    return best


def rank_of(entry: str) -> int:
    return next(i for i, row in enumerate(LAYERS) if entry in row)


def layer_entries():
    return [entry for row in LAYERS for entry in row]


def check_include(folder: str, target: str) -> str | None:
    """Why `folder` may not include a header of `target`, or None."""
    entries = layer_entries()
    source = entry_of(folder, entries)
    dest = entry_of(target, entries)
    for denier, denied in DENIED.items():
        if entry_of(folder, [denier]) is not None and any(
                entry_of(target, [d]) is not None for d in denied):
            return f"{denier} may not include {target}"
    if source is None:  # a test folder: only DENIED applies
        return None
    if dest is None:
        return f"{target} is in no layer of LAYERS"
    if dest == source:
        return None
    if rank_of(dest) < rank_of(source):
        return None
    if rank_of(dest) == rank_of(source):
        return f"{source} and {dest} are side by side"
    return f"{dest} is above {source}"


def folder_of(path: pathlib.Path, src: pathlib.Path) -> str:
    relative = path.parent.relative_to(src).as_posix()
    return "" if relative == "." else relative


def check_file(path: pathlib.Path, root: pathlib.Path) -> list[str]:
    src = root / "src"
    in_src = src in path.parents
    folder = folder_of(path, src) if in_src else path.parent.relative_to(root).as_posix()
    neutral = entry_of(folder, NEUTRAL) is not None
    faults = []
    if in_src and entry_of(folder, layer_entries()) is None:
        faults.append(f"{path.relative_to(root)}: src/{folder} is in no layer of LAYERS")
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        kind, name = match.groups()
        closing = ">" if kind == "<" else '"'
        where = f"{path.relative_to(root)}:{number}: #include {kind}{name}{closing}"
        if kind == "<":
            if neutral and TOOLKIT_HEADER.match(name):
                faults.append(f"{where}: a neutral layer includes a toolkit or Linux header")
            continue
        if name.startswith(SOURCE_FOLDERS) and (src / name).is_file():
            target = pathlib.PurePosixPath(name).parent.as_posix()
        elif in_src and (path.parent / name).is_file():
            target = folder_of((path.parent / name).resolve(), src)
        elif not in_src:
            continue  # a test's own support headers
        elif name in GENERATED.get(entry_of(folder, GENERATED) or "", []):
            continue
        else:
            faults.append(f"{where}: no such header in src/, nor a generated one {folder} may use")
            continue
        why = check_include(folder, target)
        if why:
            faults.append(f"{where}: {why}")
    return faults


def files_to_check(root: pathlib.Path) -> list[pathlib.Path]:
    found = []
    for base in (root / "src", root / "tests" / "unit"):
        found += [p for p in base.rglob("*") if p.suffix in (".cpp", ".hpp") and p.is_file()]
    return sorted(found)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", type=pathlib.Path, default=pathlib.Path(__file__).parents[2])
    args = parser.parse_args()
    root = args.root.resolve()
    files = files_to_check(root)
    if not files:
        print(f"include_check: no sources under {root}", file=sys.stderr)
        return 2
    faults = [fault for path in files for fault in check_file(path, root)]
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} includes break the layer order (tests/rules/include_check.py)")
        return 1
    print(f"{len(files)} files include only the layers below them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
