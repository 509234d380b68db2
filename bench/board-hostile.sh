#!/usr/bin/env bash
# What hostile records cost the board server: each is sent on a fresh ticket to a real server on
# 127.0.0.1 (SQLite in a scratch folder), and the answer, its wall time and the processor time
# the server's replays took for it (its children's, from /proc) are printed. Once as the server
# starts by default and once with --allow-fast-plays, so that the hour-long record reaches its
# replay too. Stops by itself.
#   bench/board-hostile.sh [BUILD_DIR]
set -euo pipefail
BUILD=${1:-build/release}
BIN=$(cd "$BUILD" && pwd)
. "$(dirname "$0")/board-common.sh" hostile

# The record version this build's game writes: the first line of a one-frame record.
"$BIN/frostclimb" --headless --frames 1 --offline --data-dir "$WORK/version" \
  --record "$WORK/version.rec" >/dev/null 2>&1
VERSION=$(sed -n '1s/^version //p' "$WORK/version.rec")

run_server() {
  local name=$1; shift
  echo "== $name"
  local port; port=$(free_port)
  "$BIN/frostclimb-board" --listen "127.0.0.1:$port" --store "sqlite:$WORK/$name.sqlite" \
    --workers 1 --game "$BIN/frostclimb" --submissions-per-minute 1000 "$@" 2>"$WORK/$name.log" &
  local server=$!
  PIDS+=("$server")
  wait_port "$port"
  python3 - "$port" "$server" "$VERSION" <<'EOF'
import json, os, sys, time, urllib.request, urllib.error
port, server, version = sys.argv[1], sys.argv[2], sys.argv[3]
base = "http://127.0.0.1:" + port
tick = os.sysconf("SC_CLK_TCK")

def call(path, body, token=None):
    req = urllib.request.Request(base + path, data=json.dumps(body).encode(), method="POST",
                                 headers={"Content-Type": "application/json"})
    if token:
        req.add_header("Authorization", "Bearer " + token)
    try:
        with urllib.request.urlopen(req, timeout=120) as r:
            return r.status, json.loads(r.read())
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read())

def children_cpu():
    # The server's reaped children: utime and stime of the replays it waited for.
    fields = open("/proc/%s/stat" % server).read().rsplit(")", 1)[1].split()
    return (int(fields[13]) + int(fields[14])) / tick

_, player = call("/v1/players", {"name": "Hostile"})
def head(ticket):
    return "version %s\nseed %d\nscreen 640x1136\nticket %s\n" % (version, ticket["seed"], ticket["ticket"])
drag = "0 drag 0 0 640 1136 999999999\n"
records = {
    "1 MiB of drags": lambda h: h + drag * ((1048576 - len(h)) // len(drag)),
    "idle, %d bytes" % len(head({"seed": 10**15, "ticket": "x" * 32})): lambda h: h,
    "an hour of frames": lambda h: h + "play\n0 press START\n216000 tap\n",
    # Within every bound: a touch each frame, as many as a megabyte holds.
    "1 MiB of touches": lambda h: touches(h),
}
def touches(h):
    out, frame = [h], 0
    size = len(h)
    while True:
        line = "%d drag 0 0 640 1136 0\n" % frame
        if size + len(line) > 1048576:
            return "".join(out)
        out.append(line)
        size += len(line)
        frame += 1
for what, make in records.items():
    _, ticket = call("/v1/tickets", {}, player["token"])
    record = make(head(ticket))
    before, start = children_cpu(), time.monotonic()
    status, answer = call("/v1/scores", {"player": player["player"], "score": 1,
                                         "ticket": ticket["ticket"], "record": record},
                          player["token"])
    wall = time.monotonic() - start
    print("  %-22s %7d bytes: %d in %.2f s wall, replay CPU %.2f s: %s"
          % (what, len(record), status, wall, children_cpu() - before, answer.get("error")))
EOF
  kill "$server"; wait "$server" 2>/dev/null || true
}

run_server default
run_server fast-plays --allow-fast-plays
