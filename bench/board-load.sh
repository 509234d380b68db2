#!/usr/bin/env bash
# The board server under load, on 127.0.0.1 only, on SQLite and on Redis: 10,000 players and
# 100,000 scores bulk-loaded, then top-score latency while 200 real one-play records (the
# human-like bot on tickets from the server) are replayed, the replay rate per worker and the
# server's memory. On SQLite it first weighs each replay against the game's own headless run of
# the same play (the store plays no part in that). Stops by itself.
#   bench/board-load.sh [BUILD_DIR] [WORKERS]
set -euo pipefail
BUILD=${1:-build/release}
WORKERS=${2:-2}
BIN=$(cd "$BUILD" && pwd)
. "$(dirname "$0")/board-common.sh" load

run_store() {
  local name=$1 store=$2 costs=$3
  echo "== $name"
  "$BIN/board/frostclimb-board-load" --store "$store" --players 10000 --scores 100000
  local port; port=$(free_port)
  "$BIN/frostclimb-board" --listen "127.0.0.1:$port" --store "$store" --workers "$WORKERS" \
    --game "$BIN/frostclimb" --submissions-per-minute 1000 --allow-fast-plays 2>"$WORK/$name.log" &
  local server=$!
  PIDS+=("$server")
  wait_port "$port"
  echo "server memory after the load: $(grep VmRSS /proc/$server/status | awk '{print $2}') kB"
  "$BIN/board/frostclimb-board-bench" --port "$port" --game "$BIN/frostclimb" --records 200 \
    --workers "$WORKERS" --submitters $((WORKERS * 3)) --query-clients 4 --costs "$costs"
  echo "server memory: $(grep VmRSS /proc/$server/status | awk '{print $2}') kB now, $(grep VmHWM /proc/$server/status | awk '{print $2}') kB at most"
  kill "$server"; wait "$server" 2>/dev/null || true
}

run_store sqlite "sqlite:$WORK/board.sqlite" 200

if command -v redis-server >/dev/null; then
  rport=$(free_port)
  redis-server --port "$rport" --bind 127.0.0.1 --dir "$WORK" --save "" --appendonly no \
    --loglevel warning >/dev/null &
  PIDS+=("$!")
  wait_port "$rport"
  run_store redis "redis://127.0.0.1:$rport" 0
  echo "redis memory: $(redis-cli -p "$rport" info memory | grep '^used_memory_human' | tr -d '\r')"
else
  echo "== redis: redis-server is not installed, skipped"
fi
