#!/usr/bin/env bash
# Plays the whole game under a sanitizer build: the bot plays LEVELS levels headless against a
# billow-backend of the same build, with the advert simulators calling back from their SDK
# thread, once per run mode below. Fails when any run or the backend prints a sanitizer report,
# exits non-zero, or the game did not play every level and show adverts.
#
#     cmake --preset tsan && cmake --build --preset tsan -j4 && tools/sanitize-game.sh build/tsan
#     cmake --preset asan && cmake --build --preset asan -j4 && tools/sanitize-game.sh build/asan
#     LEVELS=5 MODES="max-free" tools/sanitize-game.sh build/tsan
#
# Modes (MODES, space separated; all by default):
#   max-worker  --speed max, callbacks in step with the frame (the default setting)
#   max-free    --speed max, callbacks whenever the SDK thread gets to them
#   real-free   real pace, callbacks whenever the SDK thread gets to them
# Each run's files are kept in OUT (default a fresh folder under /tmp, printed at the end).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/tsan}
levels=${LEVELS:-20}
seed=${SEED:-7}
modes=${MODES:-"max-worker max-free real-free"}
out=${OUT:-$(mktemp -d /tmp/sanitize-game.XXXXXX)}
mkdir -p "$out"

game=$build/bin/billow
backend_exe=$build/bin/billow-backend
for exe in "$game" "$backend_exe"; do
  [ -x "$exe" ] || { echo "sanitize-game: no $exe (build the preset first)" >&2; exit 2; }
done
flags=$(sed -n 's/^CMAKE_CXX_FLAGS:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null)
case "$flags" in
  *sanitize=thread*) kind=thread ;;
  *sanitize=address*) kind=address ;;
  *) echo "sanitize-game: $build is not a sanitizer build (CMAKE_CXX_FLAGS: $flags)" >&2; exit 2 ;;
esac

# Reports go to their own files so that they cannot be mistaken for, or lost in, the programs'
# output; halt_on_error stays off under the thread sanitizer so that one run shows every race.
export TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp halt_on_error=0 second_deadlock_stack=1"
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# A sanitizer report in a program's output, or in a log_path file the runtime wrote.
check_reports() {
  local what=$1
  shift
  local hits
  hits=$(grep -l -E 'WARNING: ThreadSanitizer|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|SUMMARY: (Thread|Address|Leak|UndefinedBehavior)Sanitizer' "$@" 2>/dev/null)
  if [ -n "$hits" ]; then
    fail "$what: sanitizer report in $hits"
    grep -h -E 'SUMMARY:|runtime error:' $hits | sort | uniq -c | head -20
  fi
}

start_backend() {
  local dir=$1
  mkdir -p "$dir/backend"
  "$backend_exe" --port 0 --data "$dir/backend" >"$dir/backend.out" 2>"$dir/backend.err" &
  backend_pid=$!
  backend_url=
  for _ in $(seq 1 600); do
    backend_url=$(sed -n 's/^billow-backend listening on \([^ ]*\).*/\1/p' "$dir/backend.out")
    [ -n "$backend_url" ] && return 0
    kill -0 "$backend_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "backend did not start (see $dir/backend.err)"
  return 1
}

stop_backend() {
  local dir=$1
  kill -TERM "$backend_pid" 2>/dev/null
  wait "$backend_pid"
  local rc=$?
  [ "$rc" -eq 0 ] || fail "backend exited with $rc (see $dir/backend.err)"
  check_reports backend "$dir/backend.err"
}

for mode in $modes; do
  case "$mode" in
    max-worker) pace=(--speed max) callbacks=worker ;;
    max-free) pace=(--speed max) callbacks=free ;;
    real-free) pace=() callbacks=free ;;
    *) echo "sanitize-game: unknown mode $mode" >&2; exit 2 ;;
  esac
  dir=$out/$mode
  rm -rf "$dir"
  mkdir -p "$dir"
  start_backend "$dir" || continue
  started=$(date +%s)
  "$game" --headless --autoplay --levels "$levels" --seed "$seed" --accept-privacy \
    "${pace[@]}" --ad-sim "callbacks=$callbacks" --backend "$backend_url" \
    --event-log "$dir/events.jsonl" --data-dir "$dir/data" >"$dir/game.out" 2>"$dir/game.err"
  rc=$?
  seconds=$(($(date +%s) - started))
  stop_backend "$dir"
  [ "$rc" -eq 0 ] || fail "$mode: billow exited with $rc (see $dir/game.err)"
  check_reports "$mode" "$dir/game.err" "$dir/game.out"
  # The run must have played every level and shown network adverts, or it proved little.
  summary=$(python3 - "$dir/events.jsonl" "$levels" <<'PY'
import json, sys
records = []
for line in open(sys.argv[1]):
    try:
        records.append(json.loads(line))
    except ValueError:
        pass
count = lambda t: sum(1 for r in records if r.get("type") == t)
ends, impressions = count("level_end"), count("ad_impression")
ok = ends >= int(sys.argv[2]) and impressions > 0 and count("app_quit") == 1
print(("ok" if ok else "short"), f"levels={ends} ad_impressions={impressions} "
      f"ads_shown={count('ad_show')} records={len(records)}")
PY
  )
  echo "$kind $mode: ${seconds}s, exit $rc, $summary"
  case "$summary" in ok*) ;; *) fail "$mode: the run fell short ($summary)" ;; esac
done

echo "sanitize-game: $kind sanitizer, $levels levels, modes: $modes; files in $out"
if [ "$failures" -ne 0 ]; then
  echo "sanitize-game: $failures failure(s)"
  exit 1
fi
echo "sanitize-game: no report"
