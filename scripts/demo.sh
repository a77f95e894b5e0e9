#!/usr/bin/env bash
# The demo: installs what is missing, builds the demo server and the clients,
# and starts the two seeded demo servers on loopback (authenticating and
# remote) and the demo token service, with certificates made for this run.
# With a display it opens the sample QvnSample1 against them and says
# what to type; without one (or with LINKOR_DEMO_TERMINAL=1) it signs on to the
# authenticating server at the terminal and echoes a phrase. The servers it
# started are stopped when it ends, however it ends.
set -euo pipefail
cd "$(dirname "$0")/.."

auth_port=${LINKOR_DEMO_AUTH_PORT:-9300}
remote_port=${LINKOR_DEMO_REMOTE_PORT:-9500}
sts_port=${LINKOR_DEMO_STS_PORT:-9301}
build=${LINKOR_BUILD_DIR:-build-demo}
window=
if [ -n "${DISPLAY:-}" ] && [ "${LINKOR_DEMO_TERMINAL:-0}" != 1 ]; then
    window=1
fi

bash scripts/install-packages.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLINKOR_BENCH=OFF >/dev/null
# The sample is built without a display too, so that it is there to try later.
# CMAKE_BUILD_PARALLEL_LEVEL limits the parallel jobs on a busy machine.
cmake --build "$build" --target linkor_cli linkor-context qvn-sample-server qvn-sample-sts \
    QvnSample1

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
# The desktop's shared context meets its programs in a runtime directory of
# the demo's own unless one is set.
mkdir -m 700 -p "$work/runtime"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}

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
# wait_listening NAME LOG: waits until the program that logs to LOG listens.
wait_listening() {
    for _ in $(seq 1 100); do
        grep -q "listening on" "$2" && return 0
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    echo "The $1 did not start:" >&2
    cat "$2" >&2
    exit 1
}

# The token service's certificates and the key it shares with the
# authenticating server are made for this run only.
bash scripts/make-demo-pki.sh "$work/pki" jdoe
"$build/server/sts/qvn-sample-sts" --listen "127.0.0.1:$sts_port" \
    --certificate "$work/pki/sts.pem" --key "$work/pki/sts.key" --client-ca "$work/pki/ca.pem" \
    --signing-key "$work/pki/signing.key" --identities server/seeds/identities.json \
    >"$work/sts.log" 2>&1 &
pids+=("$!")
wait_listening "token service" "$work/sts.log"
bash scripts/provision-demo-token-client.sh "$LINKOR_REGISTRY_DIR" "$work/pki" \
    "https://127.0.0.1:$sts_port/STS/RequestSecurityToken" jdoe

start authenticating "$auth_port" authenticating --token-service-key "$work/pki/signing.key"
start remote "$remote_port" remote --authenticating-server "127.0.0.1:$auth_port"

# Absolute, so that the hints below work from any directory.
linkor="$(cd "$build" && pwd)/cli/linkor"
sample="$(cd "$build" && pwd)/sample/QvnSample1"
echo
echo "Two demo servers run on this machine: the authenticating one on port $auth_port"
echo "and the remote one on port $remote_port; the demo token service on port $sts_port"
echo "knows you as JDOE by a client certificate made for this run."
echo

if [ -n "$window" ]; then
    # The sample's phrases are machine settings, provisioned here into the
    # demo's own settings; they are the ones the remote server's seed knows.
    cat >>"$LINKOR_REGISTRY_DIR/HKEY_LOCAL_MACHINE.ini" <<'SETTINGS'

[Software\Mervo\QvnSample1]
TCPIPKeyPhrase=Owls over Rome
M2MKeyPhrase=Rome over Owls
HTTPSecurityPhrase=ROME OVER OWLS^ZQRHDL263-905172_0
SETTINGS
    bash scripts/trust-demo-passcode.sh "$build/context/linkor-context"
    echo "The sample window \"Ravelmark Sample1\" opens now. In it:"
    echo "  1. Type 127.0.0.1 under \"Authenticating Server IP\" and $auth_port under its \"Port\"."
    if [ "$remote_port" != 9500 ]; then
        echo "     Type $remote_port under the \"Port\" of \"Remote Server IP\"."
    fi
    echo "  2. Press \"TCP/IP Connect\". The token service's token for JDOE is not bound to"
    echo "     a user yet, so the sign-on window of the authenticating server opens:"
    echo "     Access Code DEMO1, Verify Code DEMOVER1!, then OK. That binds JDOE to the"
    echo "     user. This sample takes part in the desktop's shared context, so its next"
    echo "     \"TCP/IP Connect\" signs you on from there, without any window."
    echo "  3. It shows the visitor token it got, then \"Signed  on to Remote Server\":"
    echo "     you are a visitor on the remote server now."
    echo "  4. Type a phrase under \"Phrase to Echo\" and press \"Echo\"; the remote server"
    echo "     sends it back under \"Echoed\". \"Disconnect\" ends the connection."
    echo "Also try \"M2M Connect\" (the same with the other key phrase) and \"HTTP Connect\""
    echo "(a fixed phrase, no sign-on at all). Signed on the first time with the codes"
    echo "DIVS1 / DIVSVER1! instead, you choose one of three divisions first. Close the"
    echo "window to end the demo."
    echo "Once you signed on in it, a second sample started meanwhile from another"
    echo "terminal with"
    echo "    LINKOR_REGISTRY_DIR=$LINKOR_REGISTRY_DIR XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR \\"
    echo "    $sample --shared-context"
    echo "signs on to the authenticating server without its sign-on window; without"
    echo "--shared-context it signs on by the token, and the \"System Use Notification\""
    echo "window shows who is connected."
    "$sample" --shared-context
    echo "The demo servers stop now."
    exit 0
fi

# The shared context trusts the passcode the demo server hands out.
bash scripts/trust-demo-passcode.sh "$build/context/linkor-context"
token_road=
if [ -t 0 ] && [ -z "${LINKOR_ACCESS_VERIFY:-}" ]; then
    token_road=1
    echo "Sign on to the authenticating server now. linkor first asks the token service;"
    echo "its token for JDOE is not bound to a user yet, so type the demo codes when asked:"
    echo "    Access Code: DEMO1"
    echo "    Verify Code: DEMOVER1!"
    echo "(nothing shows while you type them). That binds JDOE to the user; then the"
    echo "server echoes a phrase."
else
    echo "No terminal: signing on with the demo codes DEMO1 / DEMOVER1! from the environment."
    export LINKOR_ACCESS_VERIFY="DEMO1;DEMOVER1!"
fi
echo
"$linkor" call --server 127.0.0.1 --port "$auth_port" --context "ZQR LINKOR EXAMPLE" \
    "ZQR EXAMPLE ECHO STRING" "Hello from the Linkor demo"
echo
echo "That line came back from the server."
if [ -n "$token_road" ]; then
    echo
    echo "Once more, now that JDOE is bound: the token signs you on, no codes asked."
    "$linkor" call --server 127.0.0.1 --port "$auth_port" --context "ZQR LINKOR EXAMPLE" \
        "ZQR EXAMPLE ECHO STRING" "Hello again, by token"
fi
if [ -t 0 ]; then
    echo "The servers keep running until you press Enter here. Meanwhile, in another"
    echo "terminal, try more calls, one per line (see $linkor --help); the demo's"
    echo "settings come along, so the token signs you on there too:"
    echo "    LINKOR_REGISTRY_DIR=$LINKOR_REGISTRY_DIR \\"
    echo "    $linkor shell -h 127.0.0.1 -p $auth_port --context \"ZQR LINKOR EXAMPLE\""
    echo "With --shared-context (and XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR set too), a shell"
    echo "signed on with codes shares the user: a second linkor with --shared-context"
    echo "signs on without codes."
    read -r _ || true
fi
echo "The demo servers stop now."
