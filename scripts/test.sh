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
# The fuzz harnesses need clang (libFuzzer); the test labelled "fuzz" runs each briefly and is
# skipped when they are not built.
if command -v clang++-14 >/dev/null 2>&1; then
  if [[ ! -f build/fuzz/CMakeCache.txt ]]; then
    CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DBILLOW_BUILD_TESTS=OFF \
      -DBILLOW_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build build/fuzz --target fuzzers -- -j"${BILLOW_BUILD_JOBS:-$(nproc)}" || {
    echo "the fuzz harnesses do not build with clang 14 (above)" >&2
    exit 1
  }
else
  echo "clang++-14 not found: the fuzz harnesses are not built and the 'fuzz' test is skipped" >&2
fi
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset ci -j"$jobs" -LE slow
else
  echo "xvfb-run not found: skipping the tests labelled 'visual'" >&2
  ctest --preset ci -j"$jobs" -LE "visual|slow"
fi
