#!/usr/bin/env python3
"""Fails when a source file includes a folder above its own.

The order, lowest first: platform < framework < dsp, reverb, link < plugin/model
< plugin/processor < plugin/editor, and beside the main plug-in send < send/editor.
Folders of one level may include each other; the main plug-in and the send
plug-in never include each other. Inside plugin/editor the groups have an
order of their own (EDITOR_GROUPS): a group includes its own folder and the
groups below it, never one beside or above it. host/, tools/, tests/ and
bench/ assemble the libraries and are not checked.

Usage: check-layering.py [ROOT]   (ROOT: the repository, by default this script's parent)
"""

import pathlib
import re
import sys

# (folder prefix, level, branch); the longest matching prefix wins.
LAYERS = [
    ("platform", 0, None),
    ("framework", 1, None),
    ("dsp", 2, None),
    ("reverb", 2, None),
    ("link", 2, None),
    ("plugin/model", 3, "plugin"),
    ("plugin/processor", 4, "plugin"),
    ("plugin/editor", 5, "plugin"),
    ("plugin", 5, "plugin"),  # the plug-in's entry point assembles everything below
    ("send", 3, "send"),
    ("send/editor", 4, "send"),
]

# The main editor's groups, each with the groups directly below it; a group may
# include everything below those too.
EDITOR = "plugin/editor"
EDITOR_GROUPS = {
    "frame": [],
    "widgets": ["frame"],
    "automation": ["widgets"],
    "sources": ["widgets"],
    "output": ["automation"],
    "panner": ["automation", "sources"],
    "reverb": ["output"],
    "shell": ["panner", "reverb"],
}


def groups_below(group):
    """Every editor group that `group` may include, itself left out."""
    below, pending = set(), list(EDITOR_GROUPS.get(group, []))
    while pending:
        name = pending.pop()
        if name not in below:
            below.add(name)
            pending.extend(EDITOR_GROUPS.get(name, []))
    return below


def editor_group(relative_path):
    """The editor group folder of a path below plugin/editor, or None."""
    parts = relative_path.split("/")
    return parts[2] if len(parts) > 3 and relative_path.startswith(EDITOR + "/") else None


SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c", ".inl"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(relative_path):
    """The layer whose folder holds relative_path (a POSIX path), or None."""
    best = None
    for prefix, level, branch in LAYERS:
        if relative_path == prefix or relative_path.startswith(prefix + "/"):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, level, branch)
    return best


def is_allowed(own, included):
    if included[2] is not None and included[2] != own[2]:
        return False  # the other plug-in's folders, or a plug-in folder from below
    return included[1] <= own[1]


def check(root):
    offences = []
    for prefix, _, _ in LAYERS:
        folder = root / prefix
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            own = layer_of(relative)
            if own is None or own[0] != prefix:
                continue  # checked under its own, longer prefix
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                # A name next to the file is the file's own folder.
                if (path.parent / name).is_file():
                    continue
                included = layer_of(name)
                if included is not None and not is_allowed(own, included):
                    offences.append(f"{relative}:{number}: includes \"{name}\" ({included[0]}), "
                                    f"above {own[0]}")
                    continue
                ours, theirs = editor_group(relative), editor_group(name)
                if ours is None or theirs is None or ours == theirs:
                    continue
                if ours not in EDITOR_GROUPS:
                    offences.append(f"{relative}:{number}: {EDITOR}/{ours} has no place in EDITOR_GROUPS")
                elif theirs not in groups_below(ours):
                    offences.append(f"{relative}:{number}: includes \"{name}\" ({EDITOR}/{theirs}), "
                                    f"beside or above {EDITOR}/{ours}")
    return offences


def main(argv):
    root = pathlib.Path(argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent).resolve()
    offences = check(root)
    for offence in offences:
        print(offence)
    if offences:
        print(f"layering: {len(offences)} include(s) point up the order "
              "platform < framework < dsp, reverb, link < plugin/model < plugin/processor < plugin/editor "
              "(send < send/editor), or beside or up the editor groups' order "
              "frame < widgets < automation, sources; automation < output < reverb; "
              "automation, sources < panner; panner, reverb < shell")
        return 1
    print("layering: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
