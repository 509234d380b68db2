#!/usr/bin/env bash
# Replays on many workers through Redis, on 127.0.0.1 only. First the demo: two board servers
# (no workers of their own) and three `--replay-only` workers; one worker is killed with
# SIGKILL in the middle of a replay, and every submission must still be answered once with
# the right verdict (the demo's game waits half a second before each replay, so that the kill
# surely lands in one). Then replays a second with one, two and three workers, on the real
# game, measured by frostclimb-board-bench against one server. Stops by itself.
#   bench/board-workers.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
BUILD=${1:-build/release}
RECORDS=${2:-120}
BIN=$(cd "$BUILD" && pwd)
. "$(dirname "$0")/board-common.sh" workers

command -v redis-server >/dev/null || { echo "redis-server is not installed"; exit 1; }
rport=$(free_port)
redis-server --port "$rport" --bind 127.0.0.1 --dir "$WORK" --save "" --appendonly no \
  --loglevel warning >/dev/null &
PIDS+=("$!")
wait_port "$rport"
STORE="redis://127.0.0.1:$rport"

server() {  # PORT: a server with no workers of its own
  "$BIN/frostclimb-board" --listen "127.0.0.1:$1" --store "$STORE" --workers 0 \
    --game "$BIN/frostclimb" --submissions-per-minute 1000 --replay-wait 60 2>>"$WORK/servers.log" &
  PIDS+=("$!")
  wait_port "$1"
}
worker() {  # GAME: a --replay-only worker with one replay at a time; its pid in WORKER
  "$BIN/frostclimb-board" --replay-only --store "$STORE" --workers 1 --game "$1" \
    --claim-after 3 2>>"$WORK/workers.log" &
  WORKER=$!
  PIDS+=("$WORKER")
}

echo "== two servers, three workers, one killed in the middle of a replay"
cat >"$WORK/slow-game" <<GAME
#!/bin/sh
echo "\$PPID \$\$" >> $WORK/starts
sleep 0.5
exec $BIN/frostclimb "\$@"
GAME
chmod +x "$WORK/slow-game"
porta=$(free_port); server "$porta"
portb=$(free_port); server "$portb"
WORKERS=()
for _ in 1 2 3; do worker "$WORK/slow-game"; WORKERS+=("$WORKER"); done
python3 - "$porta" "$portb" "$BIN/frostclimb" "$WORK" "${WORKERS[@]}" <<'PY'
import json, os, signal, subprocess, sys, threading, time, urllib.error, urllib.request
porta, portb, game, work = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
workers = [int(p) for p in sys.argv[5:]]
def call(port, path, body, token=None):
    req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", json.dumps(body).encode(),
                                 {"Content-Type": "application/json"})
    if token: req.add_header("Authorization", "Bearer " + token)
    try:
        with urllib.request.urlopen(req, timeout=120) as r: return r.status, json.loads(r.read())
    except urllib.error.HTTPError as e: return e.code, json.loads(e.read())
plays = []
for i in range(12):
    _, p = call(porta, "/v1/players", {"name": f"Demo {i}"})
    _, t = call(porta, "/v1/tickets", {}, p["token"])
    d = f"{work}/play{i}"
    out = subprocess.run([game, "--headless", "--autoplay", "human", "--until-gameover", "--ticket",
                          t["ticket"], "--seed", str(t["seed"]), "--data-dir", d + "/data",
                          "--record", d + "/run.rec", "--status"], capture_output=True, text=True).stdout
    score = json.loads(out.strip().splitlines()[-1])["score"]
    # Every fourth claims one more than it scored: the replay must refuse it.
    claimed = score + (1 if i % 4 == 3 else 0)
    plays.append((p, t, open(d + "/run.rec").read(), claimed, 200 if claimed == score else 422))
answers = [None] * len(plays)
def send(i):
    p, t, record, claimed, _ = plays[i]
    answers[i] = call(porta if i % 2 == 0 else portb, "/v1/scores",
                      {"player": p["player"], "score": claimed, "ticket": t["ticket"], "record": record},
                      p["token"])
threads = [threading.Thread(target=send, args=(i,)) for i in range(len(plays))]
start = time.time()
for th in threads: th.start()
starts = f"{work}/starts"
while not os.path.exists(starts) or not open(starts).read().strip(): time.sleep(0.02)
killed, orphan = map(int, open(starts).read().split()[:2])
assert killed in workers, "the first replay is not one of the demo's workers"
os.kill(killed, signal.SIGKILL)
try: os.killpg(orphan, signal.SIGKILL)  # its game, left behind
except ProcessLookupError: pass
print(f"killed worker {killed} {time.time() - start:.2f} s in, in the middle of a replay")
for th in threads: th.join()
wrong = 0
for i, ((status, body), (_, _, _, claimed, expected)) in enumerate(zip(answers, plays)):
    ok = status == expected
    wrong += not ok
    print(f"  submission {i:2} to server {'A' if i % 2 == 0 else 'B'}: {status} {'ok' if ok else 'WRONG'} {json.dumps(body)}")
replays = len(open(starts).read().split()) // 2
print(f"{len(plays)} submissions, {len(plays) - wrong} answered with the right verdict, "
      f"{replays} replays started, in {time.time() - start:.1f} s")
sys.exit(1 if wrong else 0)
PY
for p in "${WORKERS[@]}"; do kill "$p" 2>/dev/null || true; done
for p in "${WORKERS[@]}"; do wait "$p" 2>/dev/null || true; done

echo "== replays a second on the real game, $RECORDS records each"
# The game behind a script that notes when each replay starts and ends: "busy" is the time
# the replays took over the workers' time, so that a slow round tells a busy machine (replays
# slower, busy near 1) from a queue that stalls (busy well below 1).
cat >"$WORK/timed-game" <<GAME
#!/bin/sh
start=\$(date +%s.%N)
$BIN/frostclimb "\$@"
code=\$?
echo "\$start \$(date +%s.%N)" >> $WORK/times
exit \$code
GAME
chmod +x "$WORK/timed-game"
for n in 1 2 3; do
  WORKERS=()
  rm -f "$WORK/times"
  for _ in $(seq "$n"); do worker "$WORK/timed-game"; WORKERS+=("$WORKER"); done
  line=$("$BIN/board/frostclimb-board-bench" --port "$porta" --game "$BIN/frostclimb" \
    --records "$RECORDS" --submitters $((n * 3)) --query-clients 1 --workers "$n" --costs 0 |
    grep '^replays:')
  busy=$(python3 - "$WORK/times" "$n" <<'PY'
import sys
t = [tuple(map(float, l.split())) for l in open(sys.argv[1])]
took = sorted(e - s for s, e in t)
span = max(e for _, e in t) - min(s for s, _ in t)
print(f"median replay {took[len(took) // 2] * 1000:.0f} ms, busy {sum(took) / span / int(sys.argv[2]):.2f}")
PY
)
  echo "$n workers: $line; $busy; load $(cut -d' ' -f1 /proc/loadavg)"
  kill "${WORKERS[@]}"
  for p in "${WORKERS[@]}"; do wait "$p" 2>/dev/null || true; done
done
