#!/usr/bin/env bash
# Runs every fuzz target for a short while (default 5 seconds each, fixed
# seed) on a copy of its committed seed corpus, so that the corpus in the
# repository does not grow. Fails on the first target that finds a crash,
# a sanitizer report or a broken property. Builds the targets first.
#   fuzz/run.sh [seconds] [build directory]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-5}"
out="${2:-$root/build-fuzz}"
"$root/fuzz/build.sh" "$out" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

status=0
for corpus in "$root"/fuzz/corpus/*/; do
  target="$(basename "$corpus")"
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp "$corpus"* "$work/$target/corpus/"
  if "$out/fuzz_$target" -seed=1 -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" \
       >"$work/$target/log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target/log")"
    echo "fuzz $target: clean, ${runs:-?} runs in ${seconds} s"
  else
    echo "fuzz $target: FAILED"
    tail -n 40 "$work/$target/log"
    for artifact in "$work/$target/artifacts/"*; do
      [ -e "$artifact" ] || continue
      mkdir -p "$out/artifacts"
      cp "$artifact" "$out/artifacts/"
      echo "input kept as $out/artifacts/$(basename "$artifact")"
    done
    status=1
  fi
done
exit "$status"
