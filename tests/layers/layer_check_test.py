#!/usr/bin/env python3
"""The include-graph script on a small tree whose faults are known: it finds the circle, every file that
reaches above its layer or outside the run-time, the file its map does not list and the name it lists
with no file, and exits with 1; the program above the run-time may use it freely."""

import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
script = sys.argv[1]
run = subprocess.run(
    [sys.executable, script, "--layers", "tree/runtime/layers.md", "tree/runtime", "tree/program"],
    cwd=here, capture_output=True, text=True)

expected = [
    "circles of quoted includes: 1",
    "  1. 3 files: tree/program/user tree/runtime/base tree/runtime/top",
    "against the layers of tree/runtime/layers.md: 4 faults",
    "  tree/runtime/stray: not in tree/runtime/layers.md",
    "  tree/runtime/gone: listed in tree/runtime/layers.md, but no such file",
    "  tree/runtime/base (layer 1) includes tree/runtime/top (layer 2), above it",
    "  tree/runtime/top includes tree/program/user, outside tree/runtime",
]
lines = run.stdout.splitlines()
missing = [line for line in expected if line not in lines]
if run.returncode != 1 or missing or run.stderr:
    print(f"exit code {run.returncode} (1 expected); missing lines: {missing}\n{run.stdout}{run.stderr}")
    sys.exit(1)
print(run.stdout)
