#!/usr/bin/env python3
"""The layering check passes on the tree and names every include planted upward
(or sideways between the editor's groups) in a temporary copy of it (and only those)."""

import pathlib
import shutil
import subprocess
import sys
import tempfile

checker, root = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
FOLDERS = ["platform", "framework", "dsp", "reverb", "link", "plugin", "send"]


def run(tree):
    result = subprocess.run([sys.executable, str(checker), str(tree)], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def fail(message, output):
    print(message)
    print(output)
    sys.exit(1)


code, output = run(root)
if code != 0:
    fail("the tree itself breaks the layering:", output)

# (file planted into, include line, whether the check must refuse it)
CASES = [
    ("platform/Planted.h", '#include "framework/core/Signals.h"', True),
    ("framework/core/Planted.h", '#include "dsp/Lib.h"', True),
    ("dsp/Planted.cpp", '#include "plugin/model/SourcesManager.h"', True),
    ("link/Planted.h", '#include "send/AudioKernel.h"', True),
    ("plugin/model/Planted.cpp", '#include "plugin/processor/ReverbManager.h"', True),
    ("plugin/processor/Planted.cpp", '#  include "plugin/editor/shell/PluginEditor.h"', True),
    ("send/Planted.cpp", '#include "send/editor/PluginEditor.h"', True),
    ("send/editor/Planted.cpp", '#include "plugin/model/SourcesManager.h"', True),
    ("plugin/editor/shell/Planted.cpp", '#include "send/PluginProcessor.h"', True),
    # The editor's groups: up and sideways are refused.
    ("plugin/editor/sources/Planted.cpp", '#include "plugin/editor/panner/SourcesList.h"', True),
    ("plugin/editor/output/Planted.cpp", '#include "plugin/editor/panner/Panner.h"', True),
    ("plugin/editor/automation/Planted.h", '#include "plugin/editor/sources/SourcesSetup.h"', True),
    ("plugin/editor/frame/Planted.h", '#include "plugin/editor/widgets/ErrorPopup.h"', True),
    ("plugin/editor/reverb/Planted.cpp", '#include "plugin/editor/shell/PluginEditor.h"', True),
    ("plugin/editor/newgroup/Planted.cpp", '#include "plugin/editor/frame/MainPageContext.h"', True),
    # Downward and sideways includes stay allowed.
    ("plugin/editor/panner/Allowed.cpp", '#include "plugin/editor/sources/SourcesSetup.h"', False),
    ("plugin/editor/reverb/Allowed.cpp", '#include "plugin/editor/automation/AutomationMenu.h"', False),
    ("plugin/editor/shell/AllowedToo.cpp", '#include "plugin/editor/frame/MainPageContext.h"', False),
    ("plugin/editor/shell/Allowed.cpp", '#include "plugin/model/SourcesManager.h"', False),
    ("reverb/engine/Allowed.cpp", '#include "dsp/Lib.h"', False),
    ("send/editor/Allowed.cpp", '#include "send/PluginProcessor.h"', False),
    ("plugin/model/Allowed.cpp", '#include <juce_core/juce_core.h>', False),
]

with tempfile.TemporaryDirectory() as temporary:
    copy = pathlib.Path(temporary)
    for folder in FOLDERS:
        shutil.copytree(root / folder, copy / folder)
    for path, line, _ in CASES:
        target = copy / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text("#pragma once\n\n" + line + "\n")
    code, output = run(copy)
    if code == 0:
        fail("the check passed a tree with upward includes:", output)
    for path, line, refused in CASES:
        named = f"{path}:3:" in output
        if named != refused:
            fail(f"{path} ({line}): expected {'refused' if refused else 'allowed'}:", output)
print("layering check: passes on the tree, refuses every planted upward or sideways include")
