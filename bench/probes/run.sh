#!/usr/bin/env bash
# Where the time of tolmar's loop goes: the system calls apart from the
# work between them, against dd bs=512 and the floor loops.
#
#   bench/probes/run.sh [--runs N] [--cpu C] [--before TOLMAR] [SOURCE]
#
# Builds tolmar, floor_loops and the system-call clock in build-bench
# (Release), then runs in turn, N rounds (default 15), each command pinned
# to CPU C (default 1) and under the clock: dd bs=512, floor_loops 0 to 3
# (1 to 3 writing as much as tolmar does on SOURCE), tolmar (and the build
# given with --before), on SOURCE (default the
# realistic 64 MiB source of bench/run.sh's work folder, made if missing).
# Output files are removed before each command, untimed. Prints for each
# command the cycles per read and per write, the cycles in the system calls
# and those of the rest of its loop (from its first block's read to its
# exit: start-up left out), and the median over the rounds of its loop
# against dd's. x86-64 Linux only; not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=15
cpu=1
before=""
source=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --cpu) cpu="$2"; shift 2 ;;
    --before) before="$(realpath "$2")"; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) source="$(realpath "$1")"; shift ;;
  esac
done

scripts/deps.sh cmake g++ make python3 libbenchmark-dev
# The clock is preloaded: tolmar linked to the shared C library here
# (TOLMAR_STATIC=OFF), as a static program would not load it.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTOLMAR_BENCH=ON -DTOLMAR_TESTS=OFF -DTOLMAR_STATIC=OFF \
  -DCMAKE_CXX_FLAGS= >/dev/null
cmake --build build-bench -j"$(nproc)" --target tolmar tolmar_floor_loops tolmar_syscall_clock >/dev/null
bin="$PWD/build-bench"
clock="$bin/bench/libtolmar_syscall_clock.so"

work="${TOLMAR_BENCH_DIR:-${TMPDIR:-/tmp}/tolmar-bench}"
mkdir -p "$work"
if [ -z "$source" ]; then
  source="$work/S64M.SCM"
  [ -s "$source" ] || python3 bench/gen_scenery.py $((64 << 20)) "$source"
fi
name="$(basename "$source")"
cd "$(dirname "$source")"

# The floor loops write as much as tolmar: its output's bytes beyond the
# source's, spread over the source's blocks (rounded).
printf '%s\r\n' "$name" | "$bin/tolmar" >/dev/null
growth=$(( ($(stat -c %s OUTPUT.SCA) - $(stat -c %s "$name")) * 512 / $(stat -c %s "$name") ))
[ "$growth" -ge 0 ] || growth=0

commands=(dd floor0 floor1 floor2 floor3 tolmar)
[ -n "$before" ] && commands+=(before)
clocked="$(mktemp)"
trap 'rm -f "$clocked" dd.out floor.out OUTPUT.SCA' EXIT
for ((round = 0; round < runs; round++)); do
  for command in "${commands[@]}"; do
    rm -f dd.out floor.out OUTPUT.SCA
    case "$command" in
      dd) argv=(dd "if=$name" of=dd.out bs=512 status=none) ;;
      floor*) argv=("$bin/bench/tolmar_floor_loops" "${command#floor}" "$name" "$growth") ;;
      tolmar) argv=("$bin/tolmar") ;;
      before) argv=("$before") ;;
    esac
    printf '%s\r\n' "$name" | TOLMAR_CLOCK_OUT="$clocked" TOLMAR_CLOCK_NAME="$command" LD_PRELOAD="$clock" \
      taskset -c "$cpu" "${argv[@]}" >/dev/null
  done
done

python3 - "$clocked" "$name" "$runs" <<'PY'
import collections, statistics, sys
rows = collections.defaultdict(list)
order = []
for line in open(sys.argv[1]):
    name, *figures = line.split()
    rows[name].append(list(map(int, figures)))
    if name not in order:
        order.append(name)
print("%s, %s rounds, medians; Mcyc = millions of time-stamp counter cycles" % (sys.argv[2], sys.argv[3]))
print("| command | reads | cycles/read | writes | cycles/write | system calls Mcyc | rest Mcyc | loop Mcyc | loop / dd's |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
for name in order:
    r = rows[name]
    med = lambda f: statistics.median(f(x) for x in r)
    ratio = statistics.median(x[4] / d[4] for x, d in zip(r, rows["dd"]))
    print("| %s | %d | %.0f | %d | %.0f | %.0f | %.0f | %.0f | %.3f |" % (
        name, r[0][0], med(lambda x: x[1] / x[0]), r[0][2], med(lambda x: x[3] / max(x[2], 1)),
        med(lambda x: (x[1] + x[3]) / 1e6), med(lambda x: (x[4] - x[1] - x[3]) / 1e6), med(lambda x: x[4] / 1e6), ratio))
PY
