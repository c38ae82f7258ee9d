#!/usr/bin/env bash
# Runs two builds of tolmar on the same sources, with standard input and
# output redirected, and fails unless both give the same OUTPUT.SCA, the same
# output bytes and the same exit status: generated sources of growing size
# (bench/gen_scenery.py), one with LF line ends and a few that end in a
# failure report.
#   same_conversion.sh COUNT REFERENCE COMMAND...
# COMMAND is the other build, with the emulator that runs it in front. Stops
# at the first source on which they differ.
set -euo pipefail
count="$1"
shift
# Paths made absolute: each run starts in a folder of its own.
command=()
for word in "$@"; do
  [ -e "$word" ] && word="$(realpath "$word")"
  command+=("$word")
done
reference="${command[0]}"
other=("${command[@]:1}")
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/a" "$work/b"

compared=0
# Two files are the same when both hold the same bytes or neither exists.
same() {
  if [ -e "$1" ] || [ -e "$2" ]; then cmp -s "$1" "$2"; fi
}
# compare NAME STATUS: converts a/NAME with the reference, which must end
# with STATUS, and b/NAME with the other.
compare() {
  local name="$1" expected="$2" status_a=0 status_b=0
  rm -f "$work"/a/OUTPUT.SCA "$work"/b/OUTPUT.SCA
  (cd "$work/a" && printf '%s\r\n' "$name" | "$reference" >log) || status_a=$?
  (cd "$work/b" && printf '%s\r\n' "$name" | "${other[@]}" >log) || status_b=$?
  compared=$((compared + 1))
  if [ "$status_a" -ne "$expected" ]; then
    echo "$name: the reference ended with status $status_a, not $expected"; cat "$work/a/log"; exit 1
  fi
  if [ "$status_a" -ne "$status_b" ] || ! same "$work/a/log" "$work/b/log" ||
     ! same "$work/a/OUTPUT.SCA" "$work/b/OUTPUT.SCA"; then
    echo "$name ($(stat -c %s "$work/a/$name" 2>/dev/null || echo none) bytes): differs," \
      "status $status_a and $status_b"
    cmp "$work/a/log" "$work/b/log" || true
    cmp "$work/a/OUTPUT.SCA" "$work/b/OUTPUT.SCA" || true
    exit 1
  fi
}
place() {
  cp "$work/a/$1" "$work/b/$1"
}

# Sizes from 1 kB growing by an eighth each, so that the largest (1 MB of 60)
# cross many blocks; every tenth holds only empty lines, every tenth from
# the fifth only keyword lines.
size=1000
bytes=0
for ((i = 1; i <= count; i++)); do
  kind=realistic
  [ $((i % 10)) -eq 0 ] && kind=empty
  [ $((i % 10)) -eq 5 ] && kind=keywords
  name=$(printf 'S%03d.SCM' "$i")
  python3 "$here/bench/gen_scenery.py" "$size" "$work/a/$name" --seed "$i" --kind "$kind"
  place "$name"
  compare "$name" 0
  rm -f "$work"/a/"$name" "$work"/b/"$name"
  bytes=$((bytes + size))
  size=$((size + size / 8))
done

# LF line ends (read as one line), and sources that end in a report: a
# LayerCall without ")" after lines already written, an empty source, a name
# that does not exist.
printf 'LayerCall( :a 8 )\nRefPoint( 7 :x 0.5 )\n' >"$work/a/LFONLY.SCM"
printf 'Area( 5 )\r\n  RefPoint( 7 :x 0.5 )\r\n  LayerCall( :boden\r\n' >"$work/a/NOPAREN.SCM"
: >"$work/a/EMPTY.SCM"
for name in LFONLY.SCM NOPAREN.SCM EMPTY.SCM; do
  place "$name"
done
compare LFONLY.SCM 0
compare NOPAREN.SCM 255
compare EMPTY.SCM 255
compare MISSING.SCM 255

echo "$compared sources ($count generated, $bytes bytes, LF line ends and 3 reports): the same from both builds"
