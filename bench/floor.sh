#!/usr/bin/env bash
# tolmar against the floor: a program that makes tolmar's reads and writes
# of the same source and does no other work (bench/floor.c).
#
#   bench/floor.sh [--runs N] [--mib N] [--before TOLMAR]
#
# Builds tolmar and the floor (Release, in build-bench), makes the four
# sources of N MiB (default 64) in $TOLMAR_BENCH_DIR (default
# /tmp/tolmar-bench): an object file (realistic), keyword-dense, keyword
# lines only and empty lines; then times tolmar, the floor and dd bs=512
# (and the build given with --before) in turn, N rounds (default 21), and
# prints for each source tolmar/floor, the median of the per-round ratios,
# with the 95 % interval of that median and the budget. The outputs are
# checked once against rules.awk. Run it pinned for steadier figures:
# taskset -c 10-14 bench/floor.sh. Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=21
mib=64
before=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --mib) mib="$2"; shift 2 ;;
    --before) before=(--before "$2"); shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done

scripts/deps.sh cmake g++ gcc make python3 mawk time libbenchmark-dev
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTOLMAR_BENCH=ON -DTOLMAR_TESTS=OFF -DTOLMAR_STATIC=ON \
  -DCMAKE_CXX_FLAGS= >/dev/null
cmake --build build-bench -j"$(nproc)" --target tolmar tolmar_floor >/dev/null

python3 bench/compare.py --tolmar build-bench/tolmar --floor build-bench/bench/tolmar_floor --no-awk \
  --dir "${TOLMAR_BENCH_DIR:-${TMPDIR:-/tmp}/tolmar-bench}" --runs "$runs" --extremes "$mib" \
  ${before[@]+"${before[@]}"} "$mib"
