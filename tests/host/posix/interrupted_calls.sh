#!/usr/bin/env bash
# A run with redirected streams, each of its calls on its files, its folder
# and its streams failed once with EINTR (strace injects it), one occurrence
# after the other, for every kind of call: each run must end as the plain
# run does, with the same OUTPUT.SCA, the same standard output and the same
# exit status. Once with OUTPUT.SCA new, once with a longer one there.
# Last, the lock refused as a file system without locks refuses it.
#   interrupted_calls.sh TOLMAR
set -euo pipefail
tolmar="$1"
command -v strace >/dev/null || { echo "strace is missing (scripts/deps.sh strace)"; exit 1; }

# LeakSanitizer cannot work in a process that strace already traces.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Several 512-byte blocks each way, and both rules at work.
for i in $(seq 1 40); do
  printf 'Area( 5 N47:35:%02d E010:40:00 22 )\r\n  LayerCall( :L%d 8 )\r\nRefPoint( 7 :R%d 0.5 )\r\n' "$i" "$i" "$i"
done >S.SCM
printf 'S.SCM\n' >in.txt
old="$(printf 'old %.0s' $(seq 1 2000))"

# The calls of the run itself: the dynamic loader's own reads and opens of
# its libraries are not the program's. getcwd names no file; the loader
# makes none.
filter=(-P "$work" -P "$work/S.SCM" -P "$work/OUTPUT.SCA" -P "$work/in.txt" -P "$work/out.txt")
kinds="openat read write close newfstatat fstat lseek ftruncate flock getdents64 poll fcntl ioctl getcwd"

prepare() {
  rm -f OUTPUT.SCA out.txt
  if [ "$1" = existing ]; then printf '%s' "$old" >OUTPUT.SCA; fi
}
scope() { if [ "$1" = getcwd ]; then echo "-e trace=getcwd"; else echo "${filter[*]} -e trace=$1"; fi; }

failures=0
checked=0
for output in new existing; do
  prepare "$output"
  status=0
  "$tolmar" <in.txt >out.txt || status=$?
  expectedStatus=$status
  expectedOutput="$(od -An -tx1 out.txt)"
  expectedFile="$(od -An -tx1 OUTPUT.SCA)"
  [ "$expectedStatus" -eq 0 ] || { echo "the plain run ended with $expectedStatus"; exit 1; }

  for kind in $kinds; do
    prepare "$output"
    # shellcheck disable=SC2046
    if ! strace -o calls.log $(scope "$kind") "$tolmar" <in.txt >out.txt 2>/dev/null; then
      echo "strace cannot trace $kind here; left out"
      continue
    fi
    count=$(grep -c "^$kind(" calls.log || true)
    for when in $(seq 1 "$count"); do
      prepare "$output"
      status=0
      # shellcheck disable=SC2046
      strace -o calls.log $(scope "$kind") -e inject="$kind":error=EINTR:when="$when" \
        "$tolmar" <in.txt >out.txt 2>/dev/null || status=$?
      what="$kind no. $when, OUTPUT.SCA $output"
      checked=$((checked + 1))
      if ! grep -q 'EINTR.*(INJECTED)' calls.log; then
        echo "FAIL $what: nothing was injected"; failures=$((failures + 1)); continue
      fi
      if [ "$status" -ne "$expectedStatus" ] || [ "$(od -An -tx1 out.txt)" != "$expectedOutput" ] ||
         [ "$(od -An -tx1 OUTPUT.SCA 2>/dev/null)" != "$expectedFile" ]; then
        echo "FAIL $what: status $status, standard output and OUTPUT.SCA:"
        tail -c 300 out.txt; echo; head -c 200 OUTPUT.SCA 2>/dev/null; echo
        failures=$((failures + 1))
      fi
    done
    echo "$kind: $count calls (OUTPUT.SCA $output)"
  done
done
# A file system that keeps no locks: the run goes on without one.
for error in ENOLCK EOPNOTSUPP; do
  prepare existing
  status=0
  strace -o calls.log -e trace=flock -e inject=flock:error="$error" "$tolmar" <in.txt >out.txt 2>/dev/null || status=$?
  checked=$((checked + 1))
  if ! grep -q "$error.*(INJECTED)" calls.log || [ "$status" -ne 0 ] ||
     [ "$(od -An -tx1 OUTPUT.SCA)" != "$expectedFile" ]; then
    echo "FAIL flock refused with $error: status $status"; failures=$((failures + 1))
  fi
done

echo "$checked interrupted runs, $failures failed"
[ "$failures" -eq 0 ]
