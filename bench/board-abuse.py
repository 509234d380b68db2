#!/usr/bin/env python3
"""A script abusing a board server from one address, as fast as it can, on 127.0.0.1 only:

  players    make players with no name (pseudonyms), then players all named "Ann"
  tickets    ask tickets for one player; then count the tickets the store holds
  fresh      make new players and send each a few submissions, to dodge a per-player limit
  two        (Redis) one player sends submissions to two servers on one Redis in turn

Each part comes from an address of its own in 127.0.0.0/8, so that one part's limits do not
touch the next. A submission here is not a record: what passes the limits is refused 422 by the
record check, what does not is refused 429. Prints what was accepted or refused, and the time.

  bench/board-abuse.py [--board build/release/frostclimb-board] [--store sqlite|redis|both]
                       [--players 3000] [--tickets 20000] [--fresh 100] [--threads 16]
"""
import argparse
import collections
import concurrent.futures
import http.client
import json
import os
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port):
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    sys.exit(f"nothing listens on {port}")


class Client:
    """One kept-alive connection per thread, from `source` (an address of 127.0.0.0/8)."""

    def __init__(self, port, source):
        self.port, self.source, self.local = port, source, threading.local()

    def call(self, path, body, token=None):
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = "Bearer " + token
        for attempt in range(2):
            conn = getattr(self.local, "conn", None)
            if conn is None:
                conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30,
                                                  source_address=(self.source, 0))
                self.local.conn = conn
            try:
                conn.request("POST", path, json.dumps(body), headers)
                r = conn.getresponse()
                text = r.read()
                return r.status, text
            except (OSError, http.client.HTTPException):
                conn.close()
                self.local.conn = None
                if attempt == 1:
                    return 0, b""


def many(n, threads, job):
    """Runs job(i) for i < n on `threads` threads: the statuses counted, and the seconds taken."""
    counts = collections.Counter()
    results = []
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        for status, text in pool.map(job, range(n)):
            counts[status] += 1
            results.append((status, text))
    return counts, time.monotonic() - start, results


def show(what, counts, seconds, note=""):
    parts = ", ".join(f"{counts[s]} x {s}" for s in sorted(counts))
    total = sum(counts.values())
    print(f"  {what:44s} {parts:32s} {seconds:6.2f} s ({total / seconds:7.0f}/s){note}")


def reason(results, status):
    for s, text in results:
        if s == status:
            try:
                return json.loads(text).get("error", "")
            except ValueError:
                return ""
    return ""


def make_player(client, name=None):
    status, text = client.call("/v1/players", {} if name is None else {"name": name})
    if status != 200:
        sys.exit(f"cannot make a player: {status} {text!r}")
    body = json.loads(text)
    return body["player"], body["token"]


def held_tickets(store, work, redis_port):
    if store == "sqlite":
        db = sqlite3.connect(os.path.join(work, "board.sqlite"))
        n = db.execute("SELECT COUNT(*) FROM tickets").fetchone()[0]
        db.close()
        return n
    out = subprocess.run(["redis-cli", "-p", str(redis_port), "--scan", "--pattern",
                          "fcb:ticket:*"], capture_output=True, text=True, check=True).stdout
    return len(out.split())


def submission(player, token):
    return {"player": player, "score": 1, "ticket": "t", "record": "not a record"}, token


def run(store, args, work):
    procs = []
    redis_port = None
    try:
        if store == "redis":
            redis_port = free_port()
            procs.append(subprocess.Popen(
                ["redis-server", "--port", str(redis_port), "--bind", "127.0.0.1", "--dir", work,
                 "--save", "", "--appendonly", "no", "--loglevel", "warning"],
                stdout=subprocess.DEVNULL))
            wait_port(redis_port)
            where = f"redis://127.0.0.1:{redis_port}"
        else:
            where = "sqlite:" + os.path.join(work, "board.sqlite")
        ports = []
        for _ in range(2 if store == "redis" else 1):
            port = free_port()
            procs.append(subprocess.Popen(
                [args.board, "--listen", f"127.0.0.1:{port}", "--store", where, "--workers", "1",
                 "--game", args.game], stderr=subprocess.DEVNULL))
            wait_port(port)
            ports.append(port)
        print(f"== {store}: {args.board}")

        c = Client(ports[0], "127.0.0.2")
        counts, seconds, results = many(args.players, args.threads,
                                        lambda i: c.call("/v1/players", {}))
        names = [json.loads(t)["name"] for s, t in results if s == 200]
        repeats = len(names) - len(set(names))
        show(f"{args.players} players, pseudonyms", counts, seconds,
             f"; {repeats} pseudonyms repeated; 429: {reason(results, 429)!r}")
        c = Client(ports[0], "127.0.0.5")
        counts, seconds, results = many(50, args.threads,
                                        lambda i: c.call("/v1/players", {"name": "Ann"}))
        show('50 players named "Ann"', counts, seconds, f"; 409: {reason(results, 409)!r}")

        c = Client(ports[0], "127.0.0.3")
        player, token = make_player(c)
        before = held_tickets(store, work, redis_port)
        counts, seconds, results = many(args.tickets, args.threads,
                                        lambda i: c.call("/v1/tickets", {}, token))
        held = held_tickets(store, work, redis_port) - before
        size = ""
        if store == "sqlite":
            files = sorted(f for f in os.listdir(work) if f.startswith("board.sqlite"))
            size = "".join(f", {f} {os.path.getsize(os.path.join(work, f)) // 1024} kB"
                           for f in files)
        show(f"{args.tickets} tickets for one player", counts, seconds,
             f"; the store holds {held} of them{size}")

        c = Client(ports[0], "127.0.0.4")
        fresh = [make_player(c) for _ in range(args.fresh)]
        per = 5
        counts, seconds, results = many(
            args.fresh * per, args.threads,
            lambda i: c.call("/v1/scores", *submission(*fresh[i % args.fresh])))
        show(f"{args.fresh * per} submissions by {args.fresh} new players", counts, seconds,
             f"; 429: {reason(results, 429)!r}")

        if len(ports) == 2:
            clients = [Client(p, "127.0.0.6") for p in ports]
            player, token = make_player(clients[0])
            counts, seconds, results = many(
                60, 1, lambda i: clients[i % 2].call("/v1/scores", *submission(player, token)))
            show("60 submissions by one player, two servers", counts, seconds,
                 f"; 429: {reason(results, 429)!r}")
    finally:
        for p in reversed(procs):
            p.terminate()
            p.wait()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--board", default=os.path.join(here, "..", "build", "release",
                                                        "frostclimb-board"))
    parser.add_argument("--game", default=None, help="the game beside --board by default")
    parser.add_argument("--store", default="both", choices=["sqlite", "redis", "both"])
    parser.add_argument("--players", type=int, default=3000)
    parser.add_argument("--tickets", type=int, default=20000)
    parser.add_argument("--fresh", type=int, default=100)
    parser.add_argument("--threads", type=int, default=16)
    args = parser.parse_args()
    args.board = os.path.abspath(args.board)
    args.game = args.game or os.path.join(os.path.dirname(args.board), "frostclimb")
    stores = ["sqlite", "redis"] if args.store == "both" else [args.store]
    if "redis" in stores and not shutil.which("redis-server"):
        print("redis-server is not installed: SQLite only")
        stores.remove("redis")
    for store in stores:
        work = tempfile.mkdtemp(prefix="frostclimb-board-abuse-")
        try:
            run(store, args, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
