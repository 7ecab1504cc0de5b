#!/usr/bin/env bash
# Builds Billow (installing missing packages first) and runs the game with the given options.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
# Compiler messages are shown, progress lines are not; a failed build stops here instead of
# starting the binary of an earlier build.
status=0
cmake --build --preset release --target billow -- -j"$(nproc)" | { grep -v '^\[' || true; } || status=$?
if [ "$status" -ne 0 ]; then
  echo "scripts/run.sh: the build failed (exit $status)" >&2
  exit "$status"
fi
exec build/release/bin/billow "$@"
