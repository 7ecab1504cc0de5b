#!/usr/bin/env bash
# Records the session that tests/scenario/ReplayScenarioTest.cpp replays: the bot plays a few
# levels in a window (under Xvfb when there is no display) with --record, and what the session
# reached (every level's end, the stored progress, coins and skins) is written beside the
# recording. Run it again when the content or the screens have changed so much that the replay
# no longer reaches the same; check both files in.
#
#     tools/record-session.sh            # build/ci/bin/billow, 6 levels, seed 11
#     BILLOW=build/release/bin/billow LEVELS=8 SEED=3 tools/record-session.sh
set -euo pipefail
cd "$(dirname "$0")/.."
billow=${BILLOW:-build/ci/bin/billow}
levels=${LEVELS:-6}
seed=${SEED:-11}
out=tests/scenario/recordings
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run=("$billow" --autoplay --levels "$levels" --seed "$seed" --record "$out/session.json"
     --data-dir "$tmp/data" --event-log "$tmp/events.jsonl")
if [ -n "${DISPLAY:-}" ]; then
  "${run[@]}"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
fi
python3 - "$tmp" "$out/session.expect.json" "$seed" "$levels" <<'PY'
import json, sqlite3, sys
tmp, target, seed, levels = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
records = [json.loads(line) for line in open(tmp + "/events.jsonl") if line.strip()]
ends = [{"template": r["template"], "result": r["result"], "coins": r["coins"]}
        for r in records if r["type"] == "level_end"]
db = sqlite3.connect("file:" + tmp + "/data/settings.db?mode=ro", uri=True)
kept = ("Level", "BonusLevel", "Coins", "LastPresentLevel", "SelectedSkirtColor",
        "SelectedCharacterDesign")
frames = next(r["frames"] for r in records if r["type"] == "app_quit")
stored = {k: v.decode() if isinstance(v, bytes) else v
          for k, v in db.execute("SELECT key, value FROM settings")
          if k in kept or k.startswith(("SkirtColor_", "CharacterDesign_"))}
expect = {
    "what": "the session tests/scenario/recordings/session.json was recorded from; "
            "made by tools/record-session.sh",
    "seed": seed,
    "levels": levels,
    "frames": frames,
    # The recording was made in a window, where the advert simulators leave closing their
    # adverts to the player (whose taps are in the recording).
    "replay_args": ["--ad-sim", "user=manual"],
    "level_ends": ends,
    "stored": dict(sorted(stored.items())),
}
json.dump(expect, open(target, "w"), indent=2)
open(target, "a").write("\n")
print(f"{len(ends)} levels, stored {expect['stored']}")
PY
