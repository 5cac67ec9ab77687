#!/usr/bin/env python3
"""The properties tessaril_add_test gives reach every discovered test: both
labels of an executable with two (the host tests: e2e and threads, so that
the ThreadSanitizer run picks them), the display share and the cost of every
test that runs on a display of its own."""
import json
import subprocess
import sys

build = sys.argv[1]
listing = json.loads(subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                                    capture_output=True, text=True).stdout)
faults = []
host_tests = 0
for test in listing["tests"]:
    name = test["name"]
    command = " ".join(test.get("command") or [])
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    labels = properties.get("LABELS", [])
    if "with-display.sh" in command:
        if properties.get("PROCESSORS") != 2:
            faults.append(f"{name}: on a display of its own but PROCESSORS {properties.get('PROCESSORS')}")
        if not properties.get("COST"):
            faults.append(f"{name}: on a display of its own but no COST")
    if "/tessaril_host_tests" in command:
        host_tests += 1
        if sorted(labels) != ["e2e", "threads"]:
            faults.append(f"{name}: labels {labels}, expected e2e and threads")
if host_tests == 0:
    faults.append("no host test discovered")
for fault in faults[:20]:
    print(fault)
print(f"{len(listing['tests'])} tests, {host_tests} host tests, {len(faults)} faults")
sys.exit(1 if faults else 0)
