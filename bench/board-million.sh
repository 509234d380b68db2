#!/usr/bin/env bash
# The board server with a million players, on 127.0.0.1 only, on SQLite and on Redis: a million
# players bulk-loaded (three million scores, so that about 950,000 stand on the board), then
# the latency of the top ten and of the standing of the lowest-ranked player (the dearest rank to
# count) while 200 real one-play records are replayed; on Redis, redis-benchmark's ZREVRANGE
# on the board's own sorted set at the same time, as the floor; on SQLite, the same calls in
# one process from 1 to 8 threads, and the migration of a file without rank counts. Stops by
# itself.
#   bench/board-million.sh [BUILD_DIR] [WORKERS] [PLAYERS]
# BENCH=PATH runs another build's frostclimb-board-bench (one that knows --standing).
set -euo pipefail
BUILD=${1:-build/release}
WORKERS=${2:-2}
PLAYERS=${3:-1000000}
SCORES=$((PLAYERS * 3))
BIN=$(cd "$BUILD" && pwd)
BENCH=${BENCH:-$BIN/board/frostclimb-board-bench}
. "$(dirname "$0")/board-common.sh" million

# The loader names the lowest-ranked player it made; an older one does not, so then the store.
lowest_of() {
  local store=$1 out=$2 id
  id=$(sed -n 's/^lowest-ranked player: //p' "$out")
  if [ -z "$id" ]; then
    case $store in
      sqlite:*) id=$(sqlite3 "${store#sqlite:}" "SELECT player FROM scores WHERE version = 1 ORDER BY best LIMIT 1") ;;
      redis://*) local a=${store#redis://}; id=$(redis-cli -h "${a%:*}" -p "${a##*:}" ZRANGE fcb:board:1 0 0) ;;
    esac
  fi
  echo "$id"
}

run_store() {
  local name=$1 store=$2 during=${3:-}
  echo "== $name"
  local start end
  start=$(date +%s.%N)
  "$BIN/board/frostclimb-board-load" --store "$store" --players "$PLAYERS" --scores "$SCORES" | tee "$WORK/$name.load"
  end=$(date +%s.%N)
  echo "bulk load: $(python3 -c "print(f'{$end - $start:.1f}')") s"
  local lowest; lowest=$(lowest_of "$store" "$WORK/$name.load")
  echo "$lowest" >"$WORK/$name.lowest"
  local port; port=$(free_port)
  "$BIN/frostclimb-board" --listen "127.0.0.1:$port" --store "$store" --workers "$WORKERS" \
    --game "$BIN/frostclimb" --submissions-per-minute 1000 2>"$WORK/$name.log" &
  local server=$!
  PIDS+=("$server")
  wait_port "$port"
  echo "server memory after the load: $(grep VmRSS /proc/$server/status | awk '{print $2}') kB"
  local args=(--port "$port" --game "$BIN/frostclimb" --records 200 --workers "$WORKERS"
              --submitters $((WORKERS * 3)) --query-clients 4 --costs 0 --standing "$lowest")
  [ -n "$during" ] && args+=(--during "$during")
  "$BENCH" "${args[@]}" | tee "$WORK/$name.bench" | grep -v '^during: '
  if [ -n "$during" ]; then
    # One CSV line a run: "test","rps","avg","min","p50","p95","p99","max" (ms).
    grep '^during: "ZREVRANGE' "$WORK/$name.bench" | python3 -c '
import csv, statistics, sys
runs = [r for r in csv.reader(l[len("during: "):] for l in sys.stdin)]
if not runs: sys.exit(print("redis-benchmark: no runs"))
rps = [float(r[1]) for r in runs]; p50 = [float(r[4]) for r in runs]; p99 = [float(r[6]) for r in runs]
print(f"redis-benchmark ZREVRANGE 0 9 WITHSCORES on the board, in the same period: {len(runs)} runs, "
      f"{statistics.mean(rps):.0f} a second, p50 {statistics.median(p50):.3f} ms (median of runs), "
      f"p99 {statistics.median(p99):.3f} ms (median), {max(p99):.3f} ms (worst run)")'
  fi
  echo "server memory: $(grep VmRSS /proc/$server/status | awk '{print $2}') kB now, $(grep VmHWM /proc/$server/status | awk '{print $2}') kB at most"
  kill "$server"; wait "$server" 2>/dev/null || true
}

run_store sqlite "sqlite:$WORK/board.sqlite"
echo "sqlite file: $(du -sh "$WORK" | cut -f1) with its log"
# The same calls in one process, without HTTP, then the open of the file as one made before the
# rank counts (a build from before them has no such tool).
if [ -x "$BIN/bench/frostclimb-board-store-bench" ]; then
  "$BIN/bench/frostclimb-board-store-bench" "sqlite:$WORK/board.sqlite" "$(cat "$WORK/sqlite.lowest")"
  "$BIN/bench/frostclimb-board-store-bench" "sqlite:$WORK/board.sqlite" "$(cat "$WORK/sqlite.lowest")" \
    --forget-ranks --open-only
fi

if command -v redis-server >/dev/null; then
  rport=$(free_port)
  redis-server --port "$rport" --bind 127.0.0.1 --dir "$WORK" --save "" --appendonly no \
    --loglevel warning >/dev/null &
  PIDS+=("$!")
  wait_port "$rport"
  during=""
  command -v redis-benchmark >/dev/null &&
    during="redis-benchmark -h 127.0.0.1 -p $rport -n 20000 -c 4 --csv ZREVRANGE fcb:board:1 0 9 WITHSCORES"
  run_store redis "redis://127.0.0.1:$rport" "$during"
  echo "redis memory: $(redis-cli -p "$rport" info memory | grep '^used_memory_human' | tr -d '\r')"
else
  echo "== redis: redis-server is not installed, skipped"
fi
