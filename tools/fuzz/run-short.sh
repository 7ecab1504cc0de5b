#!/usr/bin/env bash
# Runs every libFuzzer harness of a clang build briefly: run-short.sh BUILD_DIR [SECONDS].
# The seconds (default 30) of fuzzing are shared among the harnesses (at least one each);
# starting each and reading its seeds adds about a second apiece. Each starts from its seeds in
# tools/fuzz/corpus/ and writes what it finds, and any crashing input, into a scratch folder,
# so the seeds in the tree are never changed. Exits 77 (skipped) when the build has no
# harnesses, 1 when one of them failed (its input is kept and named).
set -uo pipefail
build=${1:?usage: run-short.sh BUILD_DIR [SECONDS]}
total=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
list="$build/bin/fuzzers.txt"
if [[ ! -s "$list" ]]; then
  echo "no fuzz harnesses in $build (they are built with clang by scripts/test.sh): skipped"
  exit 77
fi
mapfile -t entries < "$list"
each=$(( total / ${#entries[@]} ))
(( each < 1 )) && each=1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/billow-fuzz.XXXXXX")
# Harnesses run side by side, as many as there are processors (at most 4): each spends most of
# its second starting and reading its seeds.
jobs=$(nproc 2>/dev/null || echo 1)
(( jobs > 4 )) && jobs=4
run_one() {
  local name=$1 corpus=$2
  local exe="$build/bin/$name" work="$scratch/$name"
  if [[ ! -x "$exe" ]]; then
    echo "$name: not built"
    return 1
  fi
  mkdir -p "$work/found"
  local seeds=()
  [[ -d "$here/corpus/$corpus" ]] && seeds=("$here/corpus/$corpus")
  if "$exe" -max_total_time="$each" -print_final_stats=1 -artifact_prefix="$work/" \
       "$work/found" "${seeds[@]}" > "$work/log" 2>&1; then
    echo "$name: $(grep -E '^#[0-9]+.*DONE' "$work/log" | tail -1 | sed -E 's/^#([0-9]+).*(cov: [0-9]+ ft: [0-9]+).*/\1 runs, \2/')"
  else
    echo "$name: FAILED; its log and input are in $work
$(grep -E 'ERROR|runtime error|Test unit written' "$work/log" | head -5)"
    return 1
  fi
}
failed=0
running=0
for entry in "${entries[@]}"; do
  read -r name corpus <<< "$entry"
  if (( running >= jobs )); then
    wait -n || failed=1
    running=$(( running - 1 ))
  fi
  run_one "$name" "$corpus" &
  running=$(( running + 1 ))
done
while (( running > 0 )); do
  wait -n || failed=1
  running=$(( running - 1 ))
done
if (( failed )); then exit 1; fi
rm -rf "$scratch"
