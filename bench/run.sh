#!/usr/bin/env bash
# Benchmarks tolmar against the two commands it should beat or match.
#
#   bench/run.sh [--runs N] [--extremes MiB] [--before TOLMAR] [--no-micro] [--clean] [SIZE_MiB ...]
#                (default: 5 rounds, realistic sizes 16 64 256, extremes of 64 MiB)
#
# Builds tolmar (Release) and the microbenchmarks in build-bench, generates
# the scenery sources into $TOLMAR_BENCH_DIR (default /tmp/tolmar-bench; kept
# and reused by later runs): realistic ones of each size, and three others
# of the --extremes size (keyword-dense, only empty lines, only keyword
# lines; --extremes 0 leaves them out). Then
# for each source it times, over N rounds, tolmar with its answer piped in,
# tolmar with the source named (tolmar -o file.out SOURCE), dd bs=512
# copying the same source, and rules.awk, one after the other in
# each round; prints the medians, the per-round ratios and their median,
# tolmar's peak resident memory and the time per MiB, and checks the
# targets (each with the 95 % interval of its median). --before times
# another tolmar binary in the same rounds. Output files are removed after
# each source; --clean removes the work folder at the end. Then the
# microbenchmarks run (skip with --no-micro).
#
# Not part of the test command. Needs about 4 x the largest size on disk.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
extremes=64
before=()
micro=1
clean=0
sizes=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --extremes) extremes="$2"; shift 2 ;;
    --before) before=(--before "$2"); shift 2 ;;
    --no-micro) micro=0; shift ;;
    --clean) clean=1; shift ;;
    -h|--help) sed -n '2,21p' "$0"; exit 0 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(16 64 256)

scripts/deps.sh cmake g++ make python3 mawk time libbenchmark-dev
# CMAKE_CXX_FLAGS set empty: a build-bench made earlier may still hold other flags.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTOLMAR_BENCH=ON -DTOLMAR_TESTS=OFF -DTOLMAR_STATIC=ON \
  -DCMAKE_CXX_FLAGS= >/dev/null
targets=(--target tolmar)
[ "$micro" = 1 ] && targets+=(--target tolmar_bench)
cmake --build build-bench -j"$(nproc)" "${targets[@]}" >/dev/null

work="${TOLMAR_BENCH_DIR:-${TMPDIR:-/tmp}/tolmar-bench}"
status=0
python3 bench/compare.py --tolmar build-bench/tolmar --dir "$work" --runs "$runs" --extremes "$extremes" \
  ${before[@]+"${before[@]}"} "${sizes[@]}" || status=$?

if [ "$micro" = 1 ]; then
  echo
  build-bench/bench/tolmar_bench --benchmark_min_time=0.5 || status=$?
fi

[ "$clean" = 1 ] && rm -rf "$work"
exit "$status"
