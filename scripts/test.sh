#!/usr/bin/env bash
# Builds tolmar and runs every test: unit tests and the end-to-end tests in a
# pseudo-terminal; then the same suite once more built with AddressSanitizer
# and UndefinedBehaviorSanitizer; then a short run of every fuzz target.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make pkg-config libgtest-dev libvterm-dev clang libclang-rt-14-dev

jobs=$(nproc)
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

cmake -S . -B build -DTOLMAR_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" | tee "$logs/ctest"

# The whole suite again under the sanitizers. Every report goes to a file of
# its own (also those of the tolmar processes that the end-to-end tests
# start in a pseudo-terminal), and any such file fails the run.
echo "== Unit and end-to-end tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DTOLMAR_TESTS=ON -DTOLMAR_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" >/dev/null
reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
sanitized=0
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:log_path=$reports/asan" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" | tee "$logs/ctest-asan" || sanitized=1
if [ -n "$(ls -A "$reports")" ]; then
  echo "Sanitizer reports:"
  cat "$reports"/*
  sanitized=1
fi
[ "$sanitized" -eq 0 ] || exit 1

echo "== Fuzz targets, a short run each"
fuzz/run.sh 5 build-fuzz

echo "== Summary"
echo "sanitizers: $(grep 'tests passed' "$logs/ctest-asan"), no report"
grep 'tests passed' "$logs/ctest"
