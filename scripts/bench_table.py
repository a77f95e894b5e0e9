"""Prints the table of scripts/bench.sh from the results it left in a folder."""

import json
import math
import pathlib
import sys

results = pathlib.Path(sys.argv[1])
MIB_64 = 64 * 1024 * 1024
rows = []


def row(what, figure, baseline, ratio, goal):
    rows.append(f"| {what} | {figure} | {baseline} | {ratio} | {goal} |")


def medians(path):
    """Median real time in nanoseconds by run name."""
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    found = {}
    for bench in json.loads(path.read_text())["benchmarks"]:
        if bench.get("aggregate_name") == "median":
            found[bench["run_name"]] = bench["real_time"] * scale[bench["time_unit"]]
    return found


def syscalls(form):
    """System calls per call, and the main ones by name."""

    def read(count):
        calls = {}
        for line in (results / f"strace-{form}-{count}").read_text().splitlines():
            fields = line.split()
            if len(fields) >= 5 and fields[0][0].isdigit():
                calls[fields[-1]] = int(fields[3])
        return calls

    small, large = read(1000), read(2000)
    per_call = {name: (large.get(name, 0) - small.get(name, 0)) / 1000 for name in large}
    total = per_call.pop("total", 0)
    parts = ", ".join(f"{name} {n:g}" for name, n in sorted(per_call.items()) if n >= 0.5)
    return total, parts


def instructions(name, count=1):
    return int((results / f"instructions-{name}").read_text().split()[0]) / count


def paired(name):
    """Median ratio, its quartiles, median raw and form times (us) of paired rounds."""
    return [float(v) for v in (results / f"paired-{name}").read_text().split()]


# The floor of a client that reads away bytes sent unasked before each send.
ratio, q1, q3, raw_us, form_us = paired("small-checked")
row("small echo, raw with a receive before each send", f"{form_us:.1f} µs",
    f"raw ping-pong {raw_us:.1f} µs", f"{ratio:.3f} of raw (quartiles {q1:.3f}-{q3:.3f})",
    "(the floor)")
for form, name in [("strCall", "strCall"), ("Call", "Call"), ("lstCall", "lstCall"),
                   ("session tCall", "tCall")]:
    ratio, q1, q3, raw_us, form_us = paired(f"small-{name}")
    row(f"small echo call, {form}", f"{form_us:.1f} µs", f"raw ping-pong {raw_us:.1f} µs",
        f"{ratio:.3f} of raw (quartiles {q1:.3f}-{q3:.3f})", ">= 0.97")

raw_calls, raw_parts = syscalls("raw")
for form in ["strCall", "Call", "lstCall", "tCall"]:
    total, parts = syscalls(form)
    row(f"system calls per small call, {form}", f"{total:g} ({parts})",
        f"raw {raw_calls:g} ({raw_parts})", f"{total / raw_calls:.2f}", "2")

raw_instructions = instructions("raw", 500)
for form in ["strCall", "Call", "lstCall", "tCall"]:
    count = instructions(form, 500)
    row(f"client instructions per small call, {form}", f"{count:,.0f}",
        f"raw client {raw_instructions:,.0f}", f"{count / raw_instructions:.1f}", "<= 1,500")

for form, goal in [("strCall", ">= 0.8"), ("lstCall", ">= 0.8"), ("Call", ">= 0.8")]:
    ratio, q1, q3, raw_us, form_us = paired(f"large-{form}")
    row(f"64 MiB reply of 1M lines, {form}", f"{form_us / 1e3:.0f} ms",
        f"raw read into a growing buffer {raw_us / 1e3:.0f} ms",
        f"{ratio:.2f} of raw (quartiles {q1:.2f}-{q3:.2f})",
        goal)

# Instructions do not wander with the machine's load as times do; the kernel's
# copying is not among them, so the raw read's figure is the user-space part.
raw_per_byte = instructions("large-raw") / MIB_64
for form in ["strCall", "lstCall", "Call"]:
    per_byte = instructions(f"large-{form}") / MIB_64
    row(f"client instructions a byte of that reply, {form}", f"{per_byte:.1f}",
        f"raw read {raw_per_byte:.2f}", "", "(no goal)")
settled_raw_per_byte = instructions("settled-raw") / MIB_64
for form in ["strCall", "lstCall", "Call"]:
    per_byte = instructions(f"settled-{form}") / MIB_64
    row(f"the same after a like reply, as the timed rounds make it, {form}", f"{per_byte:.1f}",
        f"raw read {settled_raw_per_byte:.2f}", "", "(no goal)")

raw_peak = float((results / "peak-raw").read_text())
for form, goal in [("strCall", "<= 3.0"), ("lstCall", "<= 3.0"), ("Call", "<= 3.0")]:
    peak = float((results / f"peak-{form}").read_text())
    row(f"peak memory for that reply (x its bytes), {form}", f"{peak:.2f}", f"raw {raw_peak:.2f}",
        f"{peak / raw_peak:.2f}", goal)

foundation = medians(results / "foundation.json")
SIZES = [1000, 10000, 100000, 1000000]


def instruction_slope(kind):
    points = [(math.log(n), math.log(instructions(f"{kind}-{n}"))) for n in SIZES]
    mean_x = sum(x for x, _ in points) / len(points)
    mean_y = sum(y for _, y in points) / len(points)
    return (sum((x - mean_x) * (y - mean_y) for x, y in points) /
            sum((x - mean_x) ** 2 for x, _ in points))


hash_slope = instruction_slope("hash")
for what, kind in [("BuildPar of a list", "buildpar"), ("TMult fill and read", "tmult")]:
    row(f"{what}, 1k to 1M entries, slope of log instructions", f"{instruction_slope(kind):.3f}",
        f"bare hash {hash_slope:.3f}", "", "linear (1.0)")
for entries in SIZES:
    mult, bare = instructions(f"tmult-{entries}"), instructions(f"hash-{entries}")
    row(f"TMult fill and read, {entries:,} entries, instructions", f"{mult:,.0f}",
        f"bare hash {bare:,.0f}", f"{mult / bare:.2f}", "<= 1.5")
for entries in [1000, 1000000]:
    mult = foundation[f"BM_TMultFillAndRead/{entries}"]
    bare = foundation[f"BM_FoldedHashBaseline/{entries}"]
    row(f"TMult fill and read, {entries:,} entries, time", f"{mult / 1e6:.2f} ms",
        f"bare hash {bare / 1e6:.2f} ms", f"{mult / bare:.2f}", "")
for entries in [1000, 1000000]:
    row(f"BuildPar of a list, {entries:,} entries, time",
        f"{foundation[f'BM_BuildParList/{entries}'] / 1e6:.2f} ms", "", "", "")

print()
print("| What | Figure | Baseline | Ratio | Goal |")
print("|---|---|---|---|---|")
print("\n".join(rows))
