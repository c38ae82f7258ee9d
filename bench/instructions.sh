#!/usr/bin/env bash
# Instructions per 512-byte block of the source, as callgrind counts them.
#
#   bench/instructions.sh [--mib N] [--before TOLMAR] [TOLMAR]
#
# Builds tolmar (Release, in build-bench) unless a binary is given, makes
# the four sources of N MiB (default 4) in $TOLMAR_BENCH_DIR (default
# /tmp/tolmar-bench): an object file (the realistic kind, about one line
# in twelve a keyword line), keyword-dense (a third), keyword lines only
# and empty lines, and a source of one line; runs tolmar on each
# under callgrind, its answer piped in, and prints for each source the
# instructions of the whole run less those of the one-line run (start-up
# and end), over the source's blocks. --before counts another build the
# same way beside it. Counts do not depend on the machine's load. Not part
# of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

mib=4
before=""
tolmar=""
while [ $# -gt 0 ]; do
  case "$1" in
    --mib) mib="$2"; shift 2 ;;
    --before) before="$(realpath "$2")"; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) tolmar="$(realpath "$1")"; shift ;;
  esac
done

scripts/deps.sh cmake g++ make python3 valgrind
if [ -z "$tolmar" ]; then
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTOLMAR_BENCH=ON -DTOLMAR_TESTS=OFF -DTOLMAR_STATIC=ON \
    -DCMAKE_CXX_FLAGS= >/dev/null
  cmake --build build-bench -j"$(nproc)" --target tolmar >/dev/null
  tolmar="$PWD/build-bench/tolmar"
fi

work="${TOLMAR_BENCH_DIR:-${TMPDIR:-/tmp}/tolmar-bench}/instructions"
mkdir -p "$work"
bytes=$((mib << 20))
# Each source under a name of at most eight bytes, as tolmar reads names.
declare -A kinds=([object]=realistic [dense]=dense [keywords]=keywords [empty]=empty)
sources=(object dense keywords empty)
for name in "${sources[@]}"; do
  [ -s "$work/$name.scm" ] && [ "$(stat -c %s "$work/$name.scm")" = "$bytes" ] &&
    [ "$work/$name.scm" -nt bench/gen_scenery.py ] ||
    python3 bench/gen_scenery.py "$bytes" "$work/$name.scm" --kind "${kinds[$name]}"
done
printf 'Area( 5 N47:35:00 E010:40:00 22 )\r\n' >"$work/line.scm"

# The instructions of one whole run of $1 on source $2, which must end well.
count() {
  local out="$work/callgrind.out"
  rm -f "$work/OUTPUT.SCA" "$out"
  (cd "$work" && printf '%s\r\n' "$2" |
    setsid valgrind --tool=callgrind --callgrind-out-file="$out" --error-exitcode=3 "$1" >/dev/null 2>&1) ||
    { echo "$1 failed on $2" >&2; exit 1; }
  sed -n 's/^summary: \([0-9]*\).*/\1/p' "$out"
}

builds=("$tolmar")
[ -n "$before" ] && builds=("$before" "$tolmar")
echo "instructions per 512-byte block of a ${mib} MiB source (callgrind; whole run less a one-line run)"
printf '| source |'; for b in "${builds[@]}"; do printf ' %s |' "$([ "$b" = "$before" ] && echo before || echo this)"; done; echo
printf '|---|'; for _ in "${builds[@]}"; do printf -- '---:|'; done; echo
declare -A base
for b in "${builds[@]}"; do base[$b]=$(count "$b" line.scm); done
for name in "${sources[@]}"; do
  printf '| %s |' "$name"
  for b in "${builds[@]}"; do
    total=$(count "$b" "$name.scm")
    printf ' %s |' "$(python3 -c "print(round(($total - ${base[$b]}) / ($bytes / 512)))")"
  done
  echo
done
rm -f "$work/OUTPUT.SCA" "$work/callgrind.out"
