#!/usr/bin/env python3
"""Runs billow on damaged copies of its content files and reports every run that crashed.

Each run copies content/, damages one JSON file (flipped bytes, a truncation, or a value of
the wrong type), runs a few headless frames and expects exit 0 or a clear error (exit 2).
Anything else (a signal, a sanitizer report, another code) is printed with the end of its
output and the damaged file is kept in the work folder.

    cmake --preset asan && cmake --build --preset asan --target billow
    tools/fuzz-content.py --binary build/asan/bin/billow --runs 200 --seed 1
    tools/fuzz-content.py --binary build/asan/bin/billow --files config --runs 100
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WRONG_VALUES = [None, -1, 0, 1e30, -2147483649, "x", [], {}, True]


def content_files(content, which):
    if which == "config":
        return ["Resources/Core/config.json", "StreamingAssets/Core/config.json"]
    out = []
    for folder, _, names in os.walk(content):
        rel = os.path.relpath(folder, content)
        if rel.startswith(("Resources", "StreamingAssets")):
            continue
        out += [os.path.join(rel, n) for n in names if n.endswith(".json")]
    return sorted(out)


def replace_a_value(tree, rng):
    """Sets one field somewhere in the tree to a value of another type; False if none."""
    if isinstance(tree, dict) and tree:
        if rng.random() < 0.3:
            tree[rng.choice(list(tree))] = rng.choice(WRONG_VALUES)
            return True
        return any(replace_a_value(v, rng) for v in tree.values())
    if isinstance(tree, list) and tree:
        return replace_a_value(rng.choice(tree), rng)
    return False


def damage(text, rng):
    data = bytearray(text)
    kind = rng.choice(["flip", "truncate", "value"])
    if kind == "flip":
        for _ in range(rng.randint(1, 4)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif kind == "truncate":
        data = data[: rng.randrange(len(data))]
    else:
        tree = json.loads(text)
        for _ in range(20):
            if replace_a_value(tree, rng):
                break
        data = json.dumps(tree).encode()
    return kind, bytes(data)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default=os.path.join(ROOT, "build/asan/bin/billow"))
    ap.add_argument("--content", default=os.path.join(ROOT, "content"))
    ap.add_argument("--files", choices=["content", "config"], default="content")
    ap.add_argument("--runs", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()

    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="billow-fuzz-")
    content = os.path.join(work, "content")
    shutil.copytree(args.content, content)
    files = content_files(content, args.files)
    crashed = 0
    for run in range(args.runs):
        rel = rng.choice(files)
        path = os.path.join(content, rel)
        with open(path, "rb") as f:
            original = f.read()
        kind, damaged = damage(original, rng)
        with open(path, "wb") as f:
            f.write(damaged)
        r = subprocess.run(
            [args.binary, "--headless", "--frames", "3", "--speed", "max", "--content", content,
             "--data-dir", os.path.join(work, "data")],
            capture_output=True, timeout=120)
        if r.returncode not in (0, 2):
            crashed += 1
            kept = os.path.join(work, f"run-{run}-{os.path.basename(rel)}")
            with open(kept, "wb") as f:
                f.write(damaged)
            print(f"run {run}: {rel} ({kind}) exit {r.returncode}, file kept as {kept}")
            print(r.stderr.decode(errors="replace")[-2000:])
        with open(path, "wb") as f:
            f.write(original)
    if crashed:
        print(f"{args.runs} runs, {crashed} crashed; damaged files kept in {work}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print(f"{args.runs} runs, none crashed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
