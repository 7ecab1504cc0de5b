#!/usr/bin/env bash
# Builds Billow (installing missing packages first) and runs the game with the given options.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target billow -- -j"$(nproc)" | grep -v '^\[' || true
exec build/release/bin/billow "$@"
