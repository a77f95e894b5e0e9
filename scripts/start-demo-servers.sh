#!/usr/bin/env bash
# Starts the sample's two demo servers (the authenticating one and the remote
# one that checks visitor tokens with it) and the demo token service, whose
# tokens the authenticating server accepts. Prints their addresses, then runs
# until SIGINT or SIGTERM, which stops all three.
#
#   scripts/start-demo-servers.sh [--auth ADDR:PORT] [--remote ADDR:PORT] [--sts ADDR:PORT] DIR
#
# Defaults: authenticating 127.0.0.1:9300, remote 127.0.0.1:9500 (the sample's
# remote server), token service 127.0.0.1:9301; LINKOR_DEMO_AUTH_PORT,
# LINKOR_DEMO_REMOTE_PORT and LINKOR_DEMO_STS_PORT move them as in demo.sh. The databases are made (from
# the seeds in server/seeds) in DIR on first start and reused afterwards, as
# are the certificates in DIR/pki and the client settings for the demo user
# JDOE in DIR/registry (use them with LINKOR_REGISTRY_DIR=DIR/registry).
# QVN_SAMPLE_SERVER and QVN_SAMPLE_STS name the programs; otherwise the newest
# ones in a build tree are used.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

auth=127.0.0.1:${LINKOR_DEMO_AUTH_PORT:-9300}
remote=127.0.0.1:${LINKOR_DEMO_REMOTE_PORT:-9500}
sts=127.0.0.1:${LINKOR_DEMO_STS_PORT:-9301}
dir=
while [ $# -gt 0 ]; do
    case "$1" in
        --auth) auth=$2; shift 2 ;;
        --remote) remote=$2; shift 2 ;;
        --sts) sts=$2; shift 2 ;;
        -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
        *) dir=$1; shift ;;
    esac
done
if [ -z "$dir" ]; then
    echo "start-demo-servers: name a directory for the databases" >&2
    exit 2
fi
mkdir -p "$dir"

server=${QVN_SAMPLE_SERVER:-}
if [ -z "$server" ]; then
    server=$(ls -t "$root"/build*/server/qvn-sample-server 2>/dev/null | head -n 1 || true)
fi
if [ -z "$server" ] || [ ! -x "$server" ]; then
    echo "start-demo-servers: no qvn-sample-server found; build it or set QVN_SAMPLE_SERVER" >&2
    exit 1
fi
token_service=${QVN_SAMPLE_STS:-}
if [ -z "$token_service" ]; then
    token_service=$(ls -t "$root"/build*/server/sts/qvn-sample-sts 2>/dev/null | head -n 1 || true)
fi
if [ -z "$token_service" ] || [ ! -x "$token_service" ]; then
    echo "start-demo-servers: no qvn-sample-sts found; build it or set QVN_SAMPLE_STS" >&2
    exit 1
fi
if [ ! -f "$dir/pki/signing.key" ]; then
    bash "$root/scripts/make-demo-pki.sh" "$dir/pki" jdoe
fi

pids=()
stop() {
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}
trap 'stop; exit 0' INT TERM
trap stop EXIT

# start NAME PROGRAM OUTPUT ARGS...: starts a server and waits (at most 30 s)
# for its listening line; sets `address` to the address it listens on.
start() {
    local name=$1 program=$2 output=$3
    shift 3
    "$program" "$@" >"$output" 2>"$output.err" &
    pids+=($!)
    local pid=$! tries=0
    until grep -q 'listening on' "$output" 2>/dev/null; do
        if ! kill -0 "$pid" 2>/dev/null || [ $tries -ge 300 ]; then
            echo "start-demo-servers: the $name server did not start:" >&2
            cat "$output.err" >&2
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.1
    done
    address=$(sed -n 's/.*listening on //p' "$output" | head -n 1)
}

address=
start "token service" "$token_service" "$dir/sts.out" --listen "$sts" \
    --certificate "$dir/pki/sts.pem" --key "$dir/pki/sts.key" --client-ca "$dir/pki/ca.pem" \
    --signing-key "$dir/pki/signing.key" --identities "$root/server/seeds/identities.json"
sts_url="https://$address/STS/RequestSecurityToken"
echo "sts $sts_url"
if [ ! -d "$dir/registry" ]; then
    bash "$root/scripts/provision-demo-token-client.sh" "$dir/registry" "$dir/pki" "$sts_url" jdoe
fi
echo "settings $dir/registry"
start authenticating "$server" "$dir/authenticating.out" --listen "$auth" \
    --db "$dir/authenticating.db" --seed "$root/server/seeds/authenticating.json" \
    --token-service-key "$dir/pki/signing.key"
auth_address=$address
echo "authenticating $auth_address"
start remote "$server" "$dir/remote.out" --listen "$remote" \
    --db "$dir/remote.db" --seed "$root/server/seeds/remote.json" \
    --authenticating-server "$auth_address"
echo "remote $address"

# Runs until a signal comes or a server ends.
wait -n "${pids[@]}" || true
echo "start-demo-servers: a server stopped; stopping the others" >&2
exit 1
