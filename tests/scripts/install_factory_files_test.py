#!/usr/bin/env python3
"""The factory installer copies missing files, brings unedited copies of an
earlier factory version up to date and keeps every other file of the user's."""

import hashlib
import pathlib
import shutil
import subprocess
import sys
import tempfile

installer, factory = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(source, target):
    result = subprocess.run(["bash", str(installer), str(source), str(target)], capture_output=True, text=True)
    check(result.returncode == 0, f"installer failed: {result.stdout}{result.stderr}")


with tempfile.TemporaryDirectory() as temp:
    temp = pathlib.Path(temp)
    source, target = temp / "factory", temp / "installed"
    shutil.copytree(factory, source)
    superseded = (source / "superseded.sha256").read_text().splitlines()
    check(len(superseded) > 0, "no superseded versions listed")
    names = sorted(p.name for p in source.glob("*.xml"))

    # A fresh machine gets every factory file.
    run(source, target)
    for name in names:
        check((target / name).read_bytes() == (source / name).read_bytes(), f"{name} not installed")

    # An earlier factory version: its bytes are only known by their hash, so
    # plant a file of that hash by listing a planted text.
    old_stereo = b"<morvaneAudioSpeakerConfig numChannels=\"2\"/>\r\n"
    listing = source / "superseded.sha256"
    listing.write_text(listing.read_text() + hashlib.sha256(old_stereo).hexdigest() + "  02 - Stereo.xml\n")
    (target / "02 - Stereo.xml").write_bytes(old_stereo)
    edited = b"<morvaneAudioSpeakerConfig numChannels=\"5\"/>\n"
    (target / "05 - 5.0.xml").write_bytes(edited)
    own = b"<morvaneAudioSpeakerConfig numChannels=\"1\"/>\n"
    (target / "My Room.xml").write_bytes(own)
    (target / "03 - LCR.xml").unlink()
    run(source, target)
    check((target / "02 - Stereo.xml").read_bytes() == (source / "02 - Stereo.xml").read_bytes(),
          "an unedited earlier factory version was kept")
    check((target / "05 - 5.0.xml").read_bytes() == edited, "the user's edited factory file was replaced")
    check((target / "My Room.xml").read_bytes() == own, "the user's own file changed")
    check((target / "03 - LCR.xml").exists(), "a removed factory file did not come back")

    # A listed hash counts only for the file name it is listed with.
    (target / "04 - Quad.xml").write_bytes(old_stereo)
    run(source, target)
    check((target / "04 - Quad.xml").read_bytes() == old_stereo, "a hash replaced a file of another name")

    # Every listed version differs from the file it is superseded by.
    for line in superseded:
        digest, name = line.split("  ", 1)
        current = hashlib.sha256((factory / name).read_bytes()).hexdigest()
        check(current != digest, f"{name}: the current factory file is listed as superseded")

    # Without a listing (the reverb presets) nothing the user has is replaced.
    bare = temp / "presets"
    bare.mkdir()
    (bare / "a.xml").write_bytes(b"<new/>")
    (target / "a.xml").write_bytes(b"<old/>")
    run(bare, target)
    check((target / "a.xml").read_bytes() == b"<old/>", "a preset without a listing was replaced")

if failures:
    print("\n".join(failures))
    sys.exit(1)
