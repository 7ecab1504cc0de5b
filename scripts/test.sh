#!/usr/bin/env bash
# Builds everything with warnings as errors (installing missing packages first) and runs every
# test. Tests that need a display run under Xvfb; without Xvfb they are skipped with a message.
# Tests labelled "slow" (long reliability and soak runs) are left out; run them with
# `ctest --preset ci -L slow`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset ci >/dev/null
# BILLOW_BUILD_JOBS caps the compile jobs on a machine shared with other builds.
cmake --build --preset ci -- -j"${BILLOW_BUILD_JOBS:-$(nproc)}"
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset ci -j"$jobs" -LE slow
else
  echo "xvfb-run not found: skipping the tests labelled 'visual'" >&2
  ctest --preset ci -j"$jobs" -LE "visual|slow"
fi
