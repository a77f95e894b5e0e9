#!/usr/bin/env bash
# The demo: installs what is missing, builds the command-line client and the
# demo server, starts the two seeded demo servers on loopback (authenticating
# and remote), signs on to the authenticating one at the terminal and echoes a
# phrase. The servers it started are stopped when it ends, however it ends.
set -euo pipefail
cd "$(dirname "$0")/.."

auth_port=${LINKOR_DEMO_AUTH_PORT:-9300}
remote_port=${LINKOR_DEMO_REMOTE_PORT:-9200}
build=${LINKOR_BUILD_DIR:-build-demo}

bash scripts/install-packages.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLINKOR_BENCH=OFF >/dev/null
ninja -C "$build" linkor_cli qvn-sample-server

work=$(mktemp -d)
pids=()
stop_servers() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop_servers EXIT
# The demo keeps its settings apart from the machine's.
export LINKOR_REGISTRY_DIR="$work/registry"

# start NAME PORT SEED [ARGS...]: starts a server and waits until it listens.
start() {
    local name=$1 port=$2 seed=$3
    shift 3
    "$build/server/qvn-sample-server" --listen "127.0.0.1:$port" --db "$work/$name.db" \
        --seed "server/seeds/$seed.json" "$@" >"$work/$name.log" 2>&1 &
    pids+=("$!")
    for _ in $(seq 1 100); do
        grep -q "listening on" "$work/$name.log" && return 0
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    echo "The $name server did not start:" >&2
    cat "$work/$name.log" >&2
    exit 1
}
start authenticating "$auth_port" authenticating
start remote "$remote_port" remote --authenticating-server "127.0.0.1:$auth_port"

linkor="$build/cli/linkor"
echo
echo "Two demo servers run on this machine: the authenticating one on port $auth_port"
echo "and the remote one on port $remote_port."
echo
if [ -t 0 ] && [ -z "${LINKOR_ACCESS_VERIFY:-}" ]; then
    echo "Sign on to the authenticating server now. Type the demo codes when asked:"
    echo "    Access Code: DEMO1"
    echo "    Verify Code: DEMOVER1!"
    echo "(nothing shows while you type them). Then the server echoes a phrase."
else
    echo "No terminal: signing on with the demo codes DEMO1 / DEMOVER1! from the environment."
    export LINKOR_ACCESS_VERIFY="DEMO1;DEMOVER1!"
fi
echo
"$linkor" call --server 127.0.0.1 --port "$auth_port" --context "ZQR LINKOR EXAMPLE" \
    "ZQR EXAMPLE ECHO STRING" "Hello from the Linkor demo"
echo
echo "That line came back from the server. Try more calls, one per line, with:"
echo "    $linkor shell --server 127.0.0.1 --port $auth_port --context \"ZQR LINKOR EXAMPLE\""
echo "while the servers run (see $linkor --help). The demo servers stop now."
