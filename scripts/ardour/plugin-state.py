#!/usr/bin/env python3
"""Edits the plug-in states that Ardour keeps in a session file.

Ardour stores a VST3 plug-in's state as a base64 preset image ("VST3",
version, class id, offset of the chunk list, the chunks, the list); the
component chunk of a JUCE plug-in is "VC2!", a length and the XML state.

  plugin-state.py SESSION.ardour range SECONDS   the session range
  plugin-state.py SESSION.ardour bind-send       Corvallo's first source to the session's send
"""
import base64
import re
import struct
import sys


def parse(text):
    data = base64.b64decode(text)
    if data[:4] != b"VST3":
        raise ValueError("not a VST3 preset image")
    version = struct.unpack("<i", data[4:8])[0]
    class_id = data[8:40]
    list_at = struct.unpack("<q", data[40:48])[0]
    if data[list_at:list_at + 4] != b"List":
        raise ValueError("no chunk list")
    count = struct.unpack("<i", data[list_at + 4:list_at + 8])[0]
    chunks = []
    for k in range(count):
        entry = data[list_at + 8 + 20 * k:list_at + 28 + 20 * k]
        offset, size = struct.unpack("<qq", entry[4:20])
        chunks.append((entry[:4], data[offset:offset + size]))
    return version, class_id, chunks


def build(version, class_id, chunks):
    body, entries, offset = b"", b"", 48
    for chunk_id, blob in chunks:
        entries += chunk_id + struct.pack("<qq", offset, len(blob))
        body += blob
        offset += len(blob)
    chunk_list = b"List" + struct.pack("<i", len(chunks)) + entries
    image = b"VST3" + struct.pack("<i", version) + class_id + struct.pack("<q", offset) + body + chunk_list
    return base64.b64encode(image).decode()


def state_xml(blob):
    if blob[:4] != b"VC2!":
        raise ValueError("not a JUCE plug-in state")
    size = struct.unpack("<i", blob[4:8])[0]
    return blob[8:8 + size].rstrip(b"\0").decode("utf-8"), blob[8 + size:]


def state_blob(xml, rest):
    text = xml.encode("utf-8") + b"\0"
    return b"VC2!" + struct.pack("<i", len(text)) + text + rest


def states(session):
    for match in re.finditer(r"<chunk>([^<]*)</chunk>", session):
        version, class_id, chunks = parse(match.group(1))
        for index, (chunk_id, blob) in enumerate(chunks):
            if chunk_id == b"Comp":
                xml, rest = state_xml(blob)
                yield match.group(1), (version, class_id, chunks, index, rest), xml


def bind_send(session):
    uids = [re.search(r'<nsdk Spc0="uid" value="(\d+)"/>', xml) for _, _, xml in states(session)
            if "<TessarilPellis_pluginstate>" in xml]
    uids = [m.group(1) for m in uids if m and int(m.group(1)) > 0]
    if len(uids) != 1:
        raise ValueError("expected one registered send, found %d" % len(uids))
    for text, (version, class_id, chunks, index, rest), xml in list(states(session)):
        if "<TessarilCorvallo_pluginstate>" not in xml:
            continue
        xml = xml.replace('<SourcesModel Spc0="0" Spc1="inputUID" value="0"/>',
                          '<SourcesModel Spc0="0" Spc1="inputUID" value="%s"/>' % uids[0])
        xml = re.sub(r'(<SourcesModel Spc0="0" Spc1="\d+" Spc2="input" value=")\d+("/>)', r"\g<1>-1\2", xml)
        chunks[index] = (b"Comp", state_blob(xml, rest))
        session = session.replace(text, build(version, class_id, chunks))
    return session


def set_range(session, seconds):
    # Ardour's session clock: 282240000 ticks a second.
    location = ('<Locations><Location id="9999" name="session" start="a0" end="a%d" flags="IsSessionRange" '
                'locked="0" timestamp="1" cue="0" section="0"/></Locations>' % int(seconds * 282240000))
    if "<Locations/>" not in session:
        raise ValueError("the session has locations already")
    return session.replace("<Locations/>", location)


def main():
    path, command = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8") as f:
        session = f.read()
    if command == "bind-send":
        session = bind_send(session)
    elif command == "range":
        session = set_range(session, float(sys.argv[3]))
    else:
        raise SystemExit("unknown command " + command)
    with open(path, "w", encoding="utf-8") as f:
        f.write(session)


if __name__ == "__main__":
    main()
