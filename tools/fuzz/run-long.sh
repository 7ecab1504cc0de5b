#!/usr/bin/env bash
# Runs libFuzzer harnesses of a clang build for a long time each and prints a table of what the
# runs did:
#     run-long.sh BUILD_DIR [SECONDS] [JOBS] [HARNESS...]
# SECONDS (default 600) of fuzzing per harness, JOBS (default 4) harnesses at once, every harness
# of BUILD_DIR/bin/fuzzers.txt unless some are named. Each works in WORK/<harness> (WORK is
# $FUZZ_WORK, or a new folder under $TMPDIR): its corpus, starting from the seeds in
# tools/fuzz/corpus/ (which are never changed), its log and any failing input. A second run with
# the same FUZZ_WORK goes on from the corpus the first one grew. $FUZZ_ARGS adds libFuzzer flags
# (say "-max_len=65536" for longer inputs than the default 4 KB). Exits 1 when a harness found a
# crash, a timeout, a leak or ran out of memory (the table names the input), 77 without
# harnesses.
set -uo pipefail
build=${1:?usage: run-long.sh BUILD_DIR [SECONDS] [JOBS] [HARNESS...]}
seconds=${2:-600}
jobs=${3:-4}
shift $(( $# < 3 ? $# : 3 ))
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
list="$build/bin/fuzzers.txt"
if [[ ! -s "$list" ]]; then
  echo "no fuzz harnesses in $build (build them with clang: --target fuzzers): skipped"
  exit 77
fi
work=${FUZZ_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/billow-fuzz-long.XXXXXX")}
mkdir -p "$work"
work=$(cd "$work" && pwd)

entries=()
while read -r name corpus; do
  if (( $# == 0 )) || printf '%s\n' "$@" | grep -qx "$name"; then
    entries+=("$name $corpus")
  fi
done < "$list"
if (( ${#entries[@]} == 0 )); then
  echo "none of $* is a harness of $build"
  exit 1
fi

# One harness: runs it, then leaves its table row in WORK/<name>/row.
run_one() {
  local name=$1 corpus=$2
  local exe="$build/bin/$name" dir="$work/$name"
  mkdir -p "$dir/corpus"
  rm -f "$dir"/crash-* "$dir"/timeout-* "$dir"/oom-* "$dir"/leak-* "$dir/row"
  if [[ ! -x "$exe" ]]; then
    printf '%s\tnot built\n' "$name" > "$dir/row"
    return
  fi
  local seeds=()
  [[ -d "$here/corpus/$corpus" ]] && seeds=("$here/corpus/$corpus")
  # shellcheck disable=SC2086 # FUZZ_ARGS holds several flags
  "$exe" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    ${FUZZ_ARGS:-} -artifact_prefix="$dir/" "$dir/corpus" "${seeds[@]}" > "$dir/log" 2>&1
  local rc=$?
  local status runs rate cov ft corp rss finding
  status=$(grep -E '^#[0-9]+[[:space:]].*cov: ' "$dir/log" | tail -1)
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$dir/log" | tail -1)
  rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+)/\1/p' "$dir/log" | tail -1)
  rss=$(sed -nE 's/^stat::peak_rss_mb: *([0-9]+)/\1/p' "$dir/log" | tail -1)
  [[ -z "$runs" ]] && runs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<< "$status")
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<< "$status")
  ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<< "$status")
  corp=$(sed -nE 's/.*corp: ([0-9]+\/[0-9]+[a-zA-Z]*).*/\1/p' <<< "$status")
  finding=none
  if (( rc != 0 )); then
    finding=$(grep -m1 -oE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer): [a-zA-Z-]+|runtime error: .{0,60}' "$dir/log" | head -1)
    [[ -z "$finding" ]] && finding="exit $rc"
    local input
    input=$(sed -nE 's/.*Test unit written to (.*)/\1/p' "$dir/log" | tail -1)
    [[ -n "$input" ]] && finding="$finding ($input)"
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" \
    "${ft:-?}" "${corp:-?}" "${rss:-?}" "$finding" > "$dir/row"
}
export -f run_one
export build work seconds here FUZZ_ARGS

echo "fuzzing ${#entries[@]} harnesses for ${seconds} s each, ${jobs} at once, in $work"
printf '%s\n' "${entries[@]}" | xargs -P "$jobs" -L1 bash -c 'run_one "$1" "$2"' _

{
  printf 'harness\truns\texec/s\tcov\tft\tcorpus\trss MB\tfindings\n'
  for entry in "${entries[@]}"; do
    read -r name _ <<< "$entry"
    row=$(cat "$work/$name/row" 2>/dev/null || printf '%s\tno result' "$name")
    printf '%s\n' "$row"
  done
} | column -t -s $'\t'
failed=0
for entry in "${entries[@]}"; do
  read -r name _ <<< "$entry"
  grep -qE $'\tnone$' "$work/$name/row" 2>/dev/null || failed=1
done
echo "logs, corpora and failing inputs: $work"
exit $failed
