# What the board bench scripts share, sourced by each as `. bench/board-common.sh NAME`: a
# scratch folder $WORK (frostclimb-board-NAME-*), the pids in PIDS killed and the folder
# removed at exit, and free_port / wait_port for servers on 127.0.0.1.
WORK=$(mktemp -d "/tmp/frostclimb-board-$1-XXXXXX")
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.1; done; return 1; }
