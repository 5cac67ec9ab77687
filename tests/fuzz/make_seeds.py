#!/usr/bin/env python3
"""Writes the small valid inputs the link and intake fuzzers start from into
tests/fuzz/seeds/<target>/. The chunk format is described in LinkFuzzPeer.h."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TOKEN = "3u6and6v0w9vhv12edq7xm15qksmrtd397bs"
ASK = f'TOKEN_{TOKEN}="1"'
ACK = f'ACKTOKEN_{TOKEN}="_"'


def chunk(kind, body):
    data = body.encode() if isinstance(body, str) else body
    return bytes([kind]) + struct.pack("<H", len(data)) + data


def xml(text):
    return chunk(0, text)


def payload(text):
    # "VC2!", the text length, the text with its declaration, a zero byte.
    body = ('<?xml version="1.0" encoding="UTF-8"?>' + text).encode()
    return chunk(2, b"VC2!" + struct.pack("<I", len(body)) + body + b"\0")


CONFIG = (f'<ConfigChange numGroups="1" {ASK}><group0 name="Drums" flow="1" formatName="stereo" numObjects="2">'
          '<object0 name="L" azimuth-rate="1" elevation-rate="1" distance-rate="1"/>'
          '<object1 name="R" azimuth-rate="1" elevation-rate="1" distance-rate="1"/></group0></ConfigChange>')

SEEDS = {
    "fuzz_link_server": {
        "pipe-configure-and-name": b"\0" + xml(CONFIG) + xml(f'<setInstanceName value="Drums" {ASK}/>'),
        "pipe-uid-request-message": b"\0" + xml(f'<requestUID value="77" {ASK}/>') + xml('<hello value="1"/>')
        + xml(f'<question {ASK}/>') + xml(f'<ClientDescriptor {ACK}/>'),
        "pipe-framed-payload": b"\0" + payload(f'<setInstanceName value="Bass" {ASK}/>'),
        "pipe-shutdown": b"\0" + xml(CONFIG) + xml('<shutdown value=""/>'),
        "pipe-unstamped-then-raw": b"\0" + chunk(1, '<requestUID value="5"/>')
        + chunk(3, struct.pack("<II", 0xDEADBEEF, 4) + b"abcd"),
        "lobby-descriptor": b"\1" + xml(f'<ClientDescriptor pluginName="x" manufacturerName="y" {ASK}/>'),
    },
    "fuzz_link_client": {
        "pipe-names-and-uids": b"\0" + xml(f'<newInstanceName value="Drums 2" {ASK}/>')
        + xml(f'<validInstanceName value="Drums" {ASK}/>') + xml('<requestedUID value="invalid"/>')
        + xml('<requestedUID value="99"/>'),
        "pipe-config-acknowledged": b"\0" + xml(f'<ConfigChange {ACK}/>') + xml('<ClientUpdate value=""/>'),
        "pipe-messages": b"\0" + xml('<automationMode automationMode="pellis"/>') + xml(f'<question {ASK}/>')
        + xml(f'<answer {ACK}/>') + payload('<automationMode automationMode="tessaril"/>'),
        "pipe-shutdown": b"\0" + xml('<shutdown value=""/>'),
        "lobby-pipe-id": b"\1" + xml('<pipeID value="fznowhere"/>'),
    },
}


def intake_seed(objects, rounds, fill, position, delay, aax):
    header = struct.pack("<iiqq", fill, 0, position, delay)
    samples = struct.pack("<64f", *[0.25 * ((i % 8) - 4) for i in range(64)])
    body = bytes([objects - 1, rounds - 1]) + struct.pack("<H", 0)
    for r in range(rounds):
        body += header + samples + struct.pack("<qBH", position - 512 * r, aax, 512)
    return body


SEEDS["fuzz_segment_intake"] = {
    "two-objects-aligned": intake_seed(2, 3, 512, 48000, 0, 0),
    "aax-delays": intake_seed(1, 2, 4096, 0, 256, 1),
}

for target, seeds in SEEDS.items():
    folder = os.path.join(HERE, "seeds", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
