#!/usr/bin/env python3
"""Whole-game benchmark: the autoplay bot plays N levels at --speed max against a billow-backend
on loopback, several times, and the figures of every run and their medians are printed: wall
time, levels per second, frames, frame time (mean, p99), where the frames' time went (the run's
`frame_rate` record: each part's mean per frame) and peak memory (the game's maximum resident
set, from the kernel's accounting of the child).

    tools/bench-game.py                       # 30 levels headless, 3 runs (release build)
    tools/bench-game.py --window --levels 1   # in a window under Xvfb: one level's frame time
    tools/bench-game.py --window --levels 1 --cpus 0,1
                                              # the same pinned to two cores, the software
                                              # renderer told to use two threads

The machine's load average is printed with each run: figures taken on a busy machine say so.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PARTS = ["input", "game", "physics", "animation", "ui", "services", "audio", "render",
         "scenes", "other"]


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def start_backend(bin_dir, data_dir):
    proc = subprocess.Popen([os.path.join(bin_dir, "billow-backend"), "--port", "0", "--data",
                             data_dir], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        found = re.search(r"listening on (\S+)", line)
        if found:
            return proc, found.group(1)
    proc.kill()
    sys.exit("billow-backend did not start")


def run_game(args, bin_dir, url, work, index):
    data_dir = os.path.join(work, f"data{index}")
    log = os.path.join(work, f"events{index}.jsonl")
    err = os.path.join(work, f"stderr{index}.txt")
    command = [os.path.join(bin_dir, "billow"), "--autoplay", "--speed", "max", "--levels",
               str(args.levels), "--accept-privacy", "--backend", url, "--event-log", log,
               "--data-dir", data_dir, "--seed", str(args.seed)]
    env = dict(os.environ)
    if args.window:
        command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + command
    else:
        command.append("--headless")
    cpus = None
    if args.cpus:
        cpus = {int(c) for c in args.cpus.split(",")}
        env["LP_NUM_THREADS"] = str(len(cpus))
    load_before = load_average()
    started = time.monotonic()
    with open(err, "w") as err_file:
        proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=err_file, env=env,
                                preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus
                                else None)
        # wait4 gives the child's own peak resident set and processor time; under xvfb-run
        # they are those of the shell and what it ran (the X server too), so the windowed
        # runs report no memory.
        # A run that does not end (a stalled level) is stopped and reported, not waited for.
        deadline = started + args.timeout
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                proc.kill()
                _, status, usage = os.wait4(proc.pid, 0)
                sys.exit(f"run {index} did not end in {args.timeout:.0f} s; see {log}")
            time.sleep(0.01)
        proc.returncode = os.waitstatus_to_exitcode(status)
    wall = time.monotonic() - started
    if proc.returncode != 0:
        sys.exit(f"run {index} failed ({proc.returncode}); see {err}")
    records = [json.loads(line) for line in open(log) if line.strip()]
    rate = next(r for r in reversed(records) if r.get("type") == "frame_rate")
    levels = sum(1 for r in records if r.get("type") == "level_end")
    return {
        "wall_s": wall,
        "levels": levels,
        "levels_per_s": levels / wall,
        # The processor time the game's threads used: on a busy machine a steadier figure
        # than the wall time, which also counts the waits for a free core.
        "cpu_s": usage.ru_utime + usage.ru_stime,
        "frames": rate["frames"],
        "mean_ms": rate["mean_ms"],
        "p99_ms": rate["p99_ms"],
        "peak_mb": None if args.window else usage.ru_maxrss / 1024.0,
        "parts_ms": rate.get("parts_ms", {}),
        "load": f"{load_before} -> {load_average()}",
    }


def show(label, r):
    parts = r["parts_ms"]
    total = sum(parts.values()) or 1.0
    split = ", ".join(f"{p} {parts.get(p, 0):.3f} ({100 * parts.get(p, 0) / total:.0f}%)"
                      for p in PARTS)
    memory = f", peak {r['peak_mb']:.1f} MB" if r["peak_mb"] is not None else ""
    print(f"{label}: {r['wall_s']:.2f} s (processor {r['cpu_s']:.2f} s), {r['levels']} levels, "
          f"{r['levels_per_s']:.2f} levels/s, {r['frames']} frames, frame mean {r['mean_ms']:.3f} ms, p99 "
          f"{r['p99_ms']:.2f} ms{memory}")
    print(f"    ms per frame: {split}")


def median_of(runs):
    def med(key):
        values = [r[key] for r in runs]
        return None if values[0] is None else statistics.median(values)
    out = {k: med(k) for k in ["wall_s", "cpu_s", "levels", "levels_per_s", "frames", "mean_ms",
                                "p99_ms", "peak_mb"]}
    out["parts_ms"] = {p: statistics.median(r["parts_ms"].get(p, 0) for r in runs)
                       for p in PARTS}
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "release", "bin"),
                        help="folder with billow and billow-backend (default: the release build)")
    parser.add_argument("--levels", type=int, default=30)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=7,
                        help="the game's seed: every run plays the same levels the same way")
    parser.add_argument("--window", action="store_true", help="in a window under xvfb-run")
    parser.add_argument("--cpus", help="pin the game to these cores, e.g. 0,1")
    parser.add_argument("--keep", action="store_true", help="keep the runs' folder")
    parser.add_argument("--timeout", type=float, default=600, help="seconds a run may take")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="bench-game-")
    backend, url = start_backend(args.bin, os.path.join(work, "backend"))
    try:
        print(f"{args.levels} levels, {'window (Xvfb)' if args.window else 'headless'}"
              f"{', cores ' + args.cpus if args.cpus else ''}, backend {url}")
        runs = []
        for i in range(args.runs):
            runs.append(run_game(args, args.bin, url, work, i))
            show(f"run {i + 1} (load {runs[-1]['load']})", runs[-1])
        if len(runs) > 1:
            show(f"median of {len(runs)}", median_of(runs))
    finally:
        backend.terminate()
        backend.wait(timeout=30)
        if args.keep:
            print(f"runs kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
