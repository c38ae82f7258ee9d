#!/usr/bin/env bash
# Builds tolmar and runs every test: unit tests and the end-to-end tests in a
# pseudo-terminal; the Windows build's unit tests under Wine and its
# end-to-end tests (tolmar.exe under Wine in a pseudo-terminal and with its
# streams redirected); the unit tests of cross builds for 64-bit ARM and for
# big-endian s390x under qemu-user, and their tolmar against this one's;
# then the plain build with the test libraries hidden;
# then the same suite once more built with AddressSanitizer and
# UndefinedBehaviorSanitizer; then a short run of every fuzz target.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make pkg-config libgtest-dev libvterm-dev clang libclang-rt-14-dev \
  g++-mingw-w64-x86-64-posix googletest wine64 wine locales \
  g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user-static binutils python3 strace

jobs=$(nproc)
logs="$(mktemp -d)"
# A Wine prefix of this run's own; its server is ended with it.
export WINEPREFIX="$logs/wineprefix"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$logs"
}
trap cleanup EXIT

echo "== Windows build: unit tests under Wine"
windows_start=$SECONDS
# The prefix made and one server started before anything runs under Wine
# (the test discovery of the build does).
scripts/wine-run.sh --prepare
scripts/build-windows.sh -DTOLMAR_TESTS=ON
ctest --test-dir build-windows --output-on-failure -j"$jobs" | tee "$logs/ctest-windows"
windows_seconds=$((SECONDS - windows_start))

cmake -S . -B build -DTOLMAR_TESTS=ON -DTOLMAR_WINDOWS_EXE="$PWD/build-windows/tolmar.exe" \
  -DTOLMAR_WINDOWS_CONSOLE_TESTS="$PWD/build-windows/tests/tolmar_console_tests.exe"
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" -LE wine | tee "$logs/ctest"
echo "== Windows end-to-end tests: tolmar.exe under Wine"
wine_start=$SECONDS
ctest --test-dir build --output-on-failure -j"$jobs" -L wine | tee "$logs/ctest-wine"
windows_seconds=$((windows_seconds + SECONDS - wine_start))

# The unit tests on 64-bit ARM and on big-endian s390x under qemu-user, and
# each one's tolmar converting generated sources as the one built here does.
cross_targets=(aarch64-linux-gnu s390x-linux-gnu)
cross_start=$SECONDS
for target in "${cross_targets[@]}"; do
  echo "== Cross build for $target: unit tests under qemu"
  dir="build-${target%%-*}"
  { cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/$target.cmake" -DTOLMAR_TESTS=ON \
      -DTOLMAR_REFERENCE_PROGRAM="$PWD/build/tolmar" &&
    cmake --build "$dir" -j"$jobs"; } >"$logs/build-$target" 2>&1 || { cat "$logs/build-$target"; exit 1; }
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" | tee "$logs/ctest-$target"
done
cross_seconds=$((SECONDS - cross_start))

# A user without GoogleTest and libvterm still gets tolmar from the plain
# configure and build; the tests are left out with one line saying so.
echo "== Plain build with GoogleTest and libvterm hidden"
hidden=(env PKG_CONFIG_LIBDIR= PKG_CONFIG_PATH=)
if "${hidden[@]}" pkg-config --exists vterm; then
  echo "libvterm is still visible to pkg-config"; exit 1
fi
rm -rf build-plain
"${hidden[@]}" cmake -S . -B build-plain -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE >"$logs/plain" 2>&1 \
  || { cat "$logs/plain"; exit 1; }
"${hidden[@]}" cmake --build build-plain -j"$jobs" >>"$logs/plain" 2>&1 || { cat "$logs/plain"; exit 1; }
left_out=$(grep -ci 'tests left out' "$logs/plain" || true)
version=$(build-plain/tolmar --version)
if [ "$left_out" -ne 1 ] || [ -e build-plain/tests ] || [[ "$version" != "tolmar "[0-9]* ]]; then
  cat "$logs/plain"
  echo "plain build: $left_out line(s) on the tests left out, version '$version'"; exit 1
fi
grep -i 'tests left out' "$logs/plain"
echo "plain build: build-plain/tolmar, $version"

# The whole suite again under the sanitizers. Every report goes to a file of
# its own (also those of the tolmar processes that the end-to-end tests
# start in a pseudo-terminal), and any such file fails the run.
echo "== Unit and end-to-end tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DTOLMAR_TESTS=ON -DTOLMAR_SANITIZE=ON -DTOLMAR_WINDOWS_EXE= -DTOLMAR_WINDOWS_CONSOLE_TESTS= >/dev/null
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
echo "windows unit tests under Wine: $(grep 'tests passed' "$logs/ctest-windows")"
echo "windows end-to-end under Wine: $(grep 'tests passed' "$logs/ctest-wine")"
echo "windows part: ${windows_seconds} s (cross build, Wine prefix, both runs)"
for target in "${cross_targets[@]}"; do
  echo "$target under qemu: $(grep 'tests passed' "$logs/ctest-$target")"
done
echo "cross builds: ${cross_seconds} s (both builds and their tests under qemu)"
echo "plain build without the test libraries: $version, tests left out"
echo "sanitizers: $(grep 'tests passed' "$logs/ctest-asan"), no report"
grep 'tests passed' "$logs/ctest"
