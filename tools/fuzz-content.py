#!/usr/bin/env python3
"""Runs billow on damaged copies of its content files and reports every run that did not handle
the damage.

Each run damages one file of a copy of content/ (JSON: flipped bytes, a truncation or a value of
the wrong type; fonts, images, sounds: flipped bytes or a truncation), runs the game headless and
watches (inotify) whether the run opened that file. A file the short run leaves alone is tried
again with a longer one; a file no run opens is listed as not read, since its damage tested
nothing.

A run that read its damaged file is judged by what it did:
  noticed    exit 2 with the file named on stderr, or exit 0 with a warning or an error naming it;
  unnoticed  exit 0 without a word about the file. A failure when the damage surely broke the file
             (JSON that no longer parses, a truncated image or font); otherwise listed as accepted,
             for a person to judge (a changed value the game may rightly take);
  unclear    exit 2 without naming the file;
  crashed    a signal, a sanitizer report or another exit code;
  hung       no exit within --timeout seconds (the run is killed and the script goes on).
Crashed, hung, unclear and unnoticed runs make the script exit 1; their damaged files are kept.
A first run on the undamaged copy must exit 0, or nothing could be judged.

    cmake --preset asan && cmake --build --preset asan --target billow
    tools/fuzz-content.py --binary build/asan/bin/billow --runs 200 --seed 1
    tools/fuzz-content.py --binary build/asan/bin/billow --files config --runs 100
"""

import argparse
import ctypes
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WRONG_VALUES = [None, -1, 0, 1e30, -2147483649, "x", [], {}, True]
# Formats whose readers check the whole file, so that any cut is an error they must report.
WHOLE_FILE_CHECKED = (".json", ".png", ".jpg", ".jpeg", ".ttf", ".otf", ".wav")
# Frames of the runs tried in turn until one opens the damaged file.
FRAME_LADDER = (3, 240)
NOT_CONTENT = ("README.md", "LICENSE")


def content_files(content, which):
    if which == "config":
        return ["Resources/Core/config.json", "StreamingAssets/Core/config.json"]
    out = []
    for folder, _, names in os.walk(content):
        rel = os.path.relpath(folder, content)
        out += [os.path.normpath(os.path.join(rel, n)) for n in names if n not in NOT_CONTENT]
    return sorted(out)


class OpenWatch:
    """Tells whether a file was opened while the watch was on (Linux inotify)."""

    IN_OPEN = 0x20
    IN_NONBLOCK = os.O_NONBLOCK

    def __init__(self, path):
        self.fd = -1
        try:
            libc = ctypes.CDLL(None, use_errno=True)
            self.fd = libc.inotify_init1(self.IN_NONBLOCK)
            if self.fd >= 0 and libc.inotify_add_watch(self.fd, path.encode(), self.IN_OPEN) < 0:
                os.close(self.fd)
                self.fd = -1
        except (OSError, AttributeError):
            self.fd = -1

    def opened(self):
        """True or False; None when this system cannot tell."""
        if self.fd < 0:
            return None
        try:
            return len(os.read(self.fd, 4096)) > 0
        except BlockingIOError:
            return False

    def close(self):
        if self.fd >= 0:
            os.close(self.fd)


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


def parses_as_json(data):
    try:
        json.loads(data)
        return True
    except (ValueError, UnicodeDecodeError):
        return False


def same_content(rel, original, damaged):
    if damaged == original:
        return True
    if rel.endswith(".json") and parses_as_json(damaged):
        return json.loads(damaged) == json.loads(original)
    return False


def damage(rel, original, rng):
    """The damaged bytes, what was done, and whether the file is surely broken by it."""
    is_json = rel.endswith(".json")
    data = bytearray(original)
    kinds = ["flip", "truncate"] + (["value"] if is_json else [])
    kind = rng.choice(kinds)
    if kind == "flip":
        for _ in range(rng.randint(1, 4)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif kind == "truncate":
        data = data[: rng.randrange(len(data))]
    else:
        tree = json.loads(original)
        for _ in range(20):
            if replace_a_value(tree, rng):
                break
        data = bytearray(json.dumps(tree).encode())
    data = bytes(data)
    if is_json:
        surely_broken = not parses_as_json(data)
    else:
        surely_broken = kind == "truncate" and rel.lower().endswith(WHOLE_FILE_CHECKED)
    return kind, data, surely_broken


def names_the_file(text, rel):
    """Whether a warning or an error on stderr names the file."""
    base = os.path.basename(rel)
    for line in text.splitlines():
        if base in line and ("[warning]" in line or "[error]" in line or "error:" in line):
            return True
    return False


def run_game(args, content, data, frames):
    shutil.rmtree(data, ignore_errors=True)
    cmd = [args.binary, "--headless", "--frames", str(frames), "--speed", "max",
           "--content", content, "--data-dir", data]
    # A session of its own, so that a hung run is killed with everything it started.
    with subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          start_new_session=True) as p:
        try:
            _, err = p.communicate(timeout=args.timeout)
            return p.returncode, err.decode(errors="replace")
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            _, err = p.communicate()
            return None, err.decode(errors="replace")


def judge(code, err, rel, surely_broken):
    if code is None:
        return "hung"
    if code == 2:
        return "noticed" if names_the_file(err, rel) else "unclear"
    if code == 0:
        if names_the_file(err, rel):
            return "noticed"
        return "unnoticed" if surely_broken else "accepted"
    return "crashed"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default=os.path.join(ROOT, "build/asan/bin/billow"))
    ap.add_argument("--content", default=os.path.join(ROOT, "content"))
    ap.add_argument("--files", choices=["content", "config"], default="content")
    ap.add_argument("--runs", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=120, help="seconds before a run is hung")
    args = ap.parse_args()

    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="billow-fuzz-")
    content = os.path.join(work, "content")
    data = os.path.join(work, "data")
    shutil.copytree(args.content, content)
    files = content_files(content, args.files)
    # Damage can only be judged against a run that is clean without it.
    code, err = run_game(args, content, data, FRAME_LADDER[0])
    if code != 0:
        what = "no exit" if code is None else f"exit {code}"
        print(f"the undamaged content does not run cleanly ({what}); fix that first:")
        print(err[-3000:])
        shutil.rmtree(work, ignore_errors=True)
        return 1
    failures = {"crashed": 0, "hung": 0, "unclear": 0, "unnoticed": 0}
    counts = {k: 0 for k in ["noticed", "accepted", *failures]}
    read, unread = set(), set()
    for run in range(args.runs):
        rel = rng.choice(files)
        path = os.path.join(content, rel)
        with open(path, "rb") as f:
            original = f.read()
        if not original:
            continue
        # A cut after the last brace, say, leaves the same document: no damage to try.
        for _ in range(20):
            kind, damaged, surely_broken = damage(rel, original, rng)
            if not same_content(rel, original, damaged):
                break
        else:
            continue
        with open(path, "wb") as f:
            f.write(damaged)
        opened = None
        for frames in FRAME_LADDER:
            watch = OpenWatch(path)
            code, err = run_game(args, content, data, frames)
            opened = watch.opened()
            watch.close()
            if opened is not False or code not in (0, 2):
                break
        with open(path, "wb") as f:
            f.write(original)
        if opened is False and code in (0, 2):
            unread.add(rel)
            continue
        read.add(rel)
        verdict = judge(code, err, rel, surely_broken)
        counts[verdict] += 1
        if verdict in ("noticed", "accepted"):
            if verdict == "accepted":
                print(f"run {run}: {rel} ({kind}) accepted without a word (exit 0)")
            continue
        kept = os.path.join(work, f"run-{run}-{os.path.basename(rel)}")
        with open(kept, "wb") as f:
            f.write(damaged)
        what = "no exit" if code is None else f"exit {code}"
        print(f"run {run}: {rel} ({kind}) {verdict}: {what}, file kept as {kept}")
        print(err[-2000:])

    print(", ".join(f"{n} {k}" for k, n in counts.items()) + f" in {args.runs} runs")
    never = sorted(unread - read)
    if never:
        print(f"not read by any run (their damage tested nothing): {', '.join(never)}")
    if any(counts[k] for k in failures):
        print(f"damaged files kept in {work}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
