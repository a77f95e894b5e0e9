#!/usr/bin/env bash
# Repeats the attacks on linkor-context with bounded counts and prints what
# held, one row each: descriptor exhaustion by connections that never join
# (W5), a participant stopped in the middle of a change (W6), and passcode
# guessing from one process and from many (W8). Each row runs its own
# manager in a private runtime directory and registry. Not part of the tests.
#
#   scripts/soak-context.sh [--manager PATH] [--rows W5,W6,W8]
#
# --manager runs another build of linkor-context (e.g. an older one, to
# compare); otherwise this tree's is built in $LINKOR_SOAK_BUILD_DIR
# (build-soak).
set -euo pipefail
cd "$(dirname "$0")/.."
manager=
rows=W5,W6,W8
while [ $# -gt 0 ]; do
    case "$1" in
        --manager) manager=$2; shift 2 ;;
        --rows) rows=$2; shift 2 ;;
        *) echo "usage: $0 [--manager PATH] [--rows W5,W6,W8]" >&2; exit 2 ;;
    esac
done
if [ -z "$manager" ]; then
    build=${LINKOR_SOAK_BUILD_DIR:-build-soak}
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target linkor-context >/dev/null
    manager=$build/context/linkor-context
fi
[ -x "$manager" ] || { echo "$0: $manager is not an executable" >&2; exit 2; }

exec python3 - "$manager" "$rows" <<'PY'
import os, signal, socket, struct, subprocess, sys, tempfile, threading, time
import multiprocessing

MANAGER, ROWS = os.path.abspath(sys.argv[1]), sys.argv[2].split(",")
PASSCODE = "SOAK-CONTEXT-PASSCODE"

# --- the wire: 4-byte big-endian length, one CBOR map -----------------------
def cbor(value):
    def head(major, n):
        if n < 24: return bytes([major << 5 | n])
        for size, code in ((1, 24), (2, 25), (4, 26), (8, 27)):
            if n < 1 << (8 * size): return bytes([major << 5 | code]) + n.to_bytes(size, "big")
    if value is True: return b"\xf5"
    if value is False: return b"\xf4"
    if isinstance(value, int): return head(0, value)
    if isinstance(value, str):
        data = value.encode(); return head(3, len(data)) + data
    if isinstance(value, list): return head(4, len(value)) + b"".join(map(cbor, value))
    if isinstance(value, dict):
        return head(5, len(value)) + b"".join(cbor(k) + cbor(v) for k, v in value.items())
    raise TypeError(value)

def uncbor(data, at=0):
    first = data[at]; major, info = first >> 5, first & 31; at += 1
    if info < 24: n = info
    else:
        size = {24: 1, 25: 2, 26: 4, 27: 8}[info]; n = int.from_bytes(data[at:at + size], "big"); at += size
    if major == 0: return n, at
    if major == 3: return data[at:at + n].decode(), at + n
    if major == 4:
        items = []
        for _ in range(n):
            item, at = uncbor(data, at); items.append(item)
        return items, at
    if major == 5:
        result = {}
        for _ in range(n):
            k, at = uncbor(data, at); v, at = uncbor(data, at); result[k] = v
        return result, at
    if major == 7: return {20: False, 21: True}.get(info), at
    raise ValueError("unexpected CBOR")

def frame(op, **fields):
    body = cbor({"v": 1, "op": op, **fields}); return struct.pack(">I", len(body)) + body

class Peer:
    def __init__(self, path, timeout=15):
        self.s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.s.settimeout(timeout); self.s.connect(path); self.buf = b""
    def ask(self, op, **fields):
        self.s.sendall(frame(op, **fields)); return self.answer()
    def answer(self):
        while True:
            if len(self.buf) >= 4:
                n = struct.unpack(">I", self.buf[:4])[0]
                if len(self.buf) >= 4 + n:
                    message = uncbor(self.buf[4:4 + n])[0]; self.buf = self.buf[4 + n:]
                    if message.get("op") != "committed": return message
                    continue
            chunk = self.s.recv(65536)
            if not chunk: return {"op": "closed"}
            self.buf += chunk
    def join(self, passcode=""):
        return self.ask("join", label="Soak#", passcode=passcode, filter="*")
    def close(self): self.s.close()

# --- a manager of its own per row -------------------------------------------
class Session:
    def __init__(self, env=None, nofile=None):
        self.dir = tempfile.mkdtemp(prefix="soak-context-"); os.chmod(self.dir, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.dir,
                        LINKOR_REGISTRY_DIR=os.path.join(self.dir, "registry"),
                        LINKOR_MACHINE_REGISTRY_DIR=os.path.join(self.dir, "registry"), **(env or {}))
        self.path = os.path.join(self.dir, "linkor-context")
        subprocess.run([MANAGER, "--trust-passcode", "SoakModule"], input=PASSCODE.encode(),
                       env=self.env, check=True)
        self.nofile = nofile
        self.process = self.start()
        deadline = time.monotonic() + 10
        while not os.path.exists(self.path) and time.monotonic() < deadline: time.sleep(0.02)
    def start(self):
        limit = (lambda: __import__("resource").setrlimit(
            __import__("resource").RLIMIT_NOFILE, (self.nofile, self.nofile))) if self.nofile else None
        return subprocess.Popen([MANAGER], env=self.env, preexec_fn=limit,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    def end(self):
        for p in [self.process] + getattr(self, "others", []):
            if p.poll() is None: p.kill(); p.wait()
        subprocess.run(["rm", "-rf", self.dir])

def timed(action):
    start = time.monotonic(); result = action(); return (time.monotonic() - start) * 1000, result

def row(name, what, numbers):
    print(f"{name:3} | {what:50} | " + "; ".join(f"{k} {v}" for k, v in numbers))
    sys.stdout.flush()

# --- W5: connections that never join, up to the descriptor limit -----------
def w5():
    session = Session(nofile=256)
    try:
        keeper = Peer(session.path); keeper.join(PASSCODE)
        keeper.ask("start"); keeper.ask("end", commit=True, items=[["user.co.name", "KEEPER"]])
        idle, refused = [], 0
        for _ in range(600):
            # A full backlog answers EAGAIN: wait for the manager to accept.
            for attempt in range(200):
                try:
                    idle.append(Peer(session.path, timeout=2)); break
                except BlockingIOError:
                    time.sleep(0.005)
                except OSError:
                    refused += 1; break
        time.sleep(0.5)
        closed = 0
        for p in idle:
            p.s.settimeout(0.05)
            try:
                p.s.recv(65536)  # an error frame or the end: the manager only closes
                closed += 1
            except (socket.timeout, BlockingIOError): pass
            except OSError: closed += 1
        survived = os.path.exists(session.path)
        second = subprocess.Popen([MANAGER], env=session.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            second.wait(3); second_started = "no"
        except subprocess.TimeoutExpired:
            second_started = "yes"; session.others = [second]
        try:
            fresh = Peer(session.path, timeout=5)
            wait, answer = timed(lambda: fresh.join())
            same = fresh.ask("get").get("items") == [["user.co.name", "KEEPER"]]
            good = f"{answer.get('op')} in {wait:.0f} ms, {'same' if same else 'another'} context"
        except OSError as e:
            good = f"failed ({e.strerror})"
        for p in idle: p.close()
        row("W5", "600 idle connections, manager at 256 fds", [
            ("connected", len(idle)), ("refused at connect", refused),
            ("closed by manager", closed), ("socket file survived", "yes" if survived else "no"),
            ("second manager started", second_started), ("fresh join", good)])
    finally:
        session.end()

# --- W6: a participant stopped with the change lock --------------------------
def stopped_changer(path, ready):
    p = Peer(path, timeout=120); p.join(PASSCODE); p.ask("start")
    ready.set(); os.kill(os.getpid(), signal.SIGSTOP)
    print_answer = p.ask("end", commit=True, items=[["user.co.name", "LATE"]])
    os.write(3, (print_answer.get("message") or print_answer.get("op")).encode()[:300])

def w6():
    session = Session()
    try:
        ready = multiprocessing.Event()
        reader, writer = os.pipe()
        child = os.fork()
        if child == 0:
            os.dup2(writer, 3); stopped_changer(session.path, ready); os._exit(0)
        os.close(writer)
        ready.wait(10); time.sleep(0.2)
        other = Peer(session.path); other.join(PASSCODE)
        start = time.monotonic(); attempts = 0; waited = None
        while time.monotonic() - start < 40 and attempts < 1000:
            attempts += 1
            if other.ask("start").get("op") == "ok":
                waited = time.monotonic() - start; break
            time.sleep(0.2)
        if waited is not None:
            other.ask("end", commit=True, items=[["user.co.name", "OTHER"]])
        os.kill(child, signal.SIGCONT)
        late = b""
        try:
            import select
            if select.select([reader], [], [], 10)[0]: late = os.read(reader, 300)
        except OSError: pass
        os.waitpid(child, 0)
        context = other.ask("get").get("items")
        row("W6", "participant SIGSTOPped inside its change", [
            ("others could change after", f"{waited:.1f} s" if waited is not None else "never within 40 s"),
            ("the late end got", repr(late.decode(errors="replace"))),
            ("context", context)])
    finally:
        session.end()

# --- W8: passcode guessing ----------------------------------------------------
def guess(path, n):
    p = Peer(path, timeout=15); answer = p.join("WRONG-%d" % n); p.close()
    return answer.get("op") == "error"

def guesser(path, stop_at, counter, lock, fork):
    n = 0
    while time.monotonic() < stop_at and n < 100000:
        try:
            if not fork:
                n += guess(path, n)
                continue
            # Every guess from a process of its own.
            child = os.fork()
            if child == 0:
                os._exit(0 if guess(path, n) else 1)
            n += os.waitpid(child, 0)[1] == 0
        except OSError:
            time.sleep(0.05)
    with lock: counter.value += n

def w8(processes, connections, fork=False, seconds=10):
    session = Session()
    try:
        # Holds the manager up: it ends when its last participant has left.
        keeper = Peer(session.path); keeper.join()
        quiet = sorted(timed(lambda: Peer(session.path).join(PASSCODE))[0] for _ in range(5))[2]
        counter, lock = multiprocessing.Value("i", 0), multiprocessing.Lock()
        stop_at = time.monotonic() + seconds
        workers = []
        for _ in range(processes):
            def run():
                threads = [threading.Thread(target=guesser,
                                            args=(session.path, stop_at, counter, lock, fork))
                           for _ in range(connections)]
                for t in threads: t.start()
                for t in threads: t.join()
            w = multiprocessing.Process(target=run); w.start(); workers.append(w)
        time.sleep(1)
        good, readers, served = [], [], 0
        while time.monotonic() < stop_at - 1:
            wait, answer = timed(lambda: Peer(session.path, timeout=20).join(PASSCODE))
            good.append(wait); served += answer.get("op") == "ok"
            readers.append(timed(lambda: Peer(session.path).join())[0])
            time.sleep(0.3)
        for w in workers: w.join(30)
        good.sort(); readers.sort()
        how = "a process per guess" if fork else "long-lived"
        row("W8", f"guessing, {processes} x {connections} connection(s), {how}, {seconds} s", [
            ("wrong passcodes answered per s", f"{counter.value / seconds:.1f}"),
            ("good joins served", f"{served}/{len(good)}"),
            ("good join quiet", f"{quiet:.0f} ms"),
            ("good join median/max", f"{good[len(good) // 2]:.0f}/{good[-1]:.0f} ms"),
            ("reader join max", f"{readers[-1]:.0f} ms")])
    finally:
        session.end()

print(f"manager: {MANAGER}")
if "W5" in ROWS: w5()
if "W6" in ROWS: w6()
if "W8" in ROWS:
    w8(1, 4)
    w8(8, 1)
    w8(4, 1, fork=True)
PY
