#!/usr/bin/env bash
# Rebuilds badges.bundle from these sources (pass --check FILE instead to compare).
# Usage: make.sh BILLOW_BUNDLE_EXE [--check FILE]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tool="$1"; shift
mode=(--out "$here/../badges.bundle")
[ "${1:-}" = "--check" ] && mode=(--check "$2")
exec "$tool" --name badges "${mode[@]}" \
    "remote/badges/badge.png=$here/../../images/badge.png" \
    "remote/badges/Badge.material.json=$here/Badge.material.json" \
    "remote/badges/Badge.prefab.json=$here/Badge.prefab.json"
