#!/usr/bin/env bash
# Cross-builds the Windows console program build-windows/tolmar.exe with
# MinGW-w64 (installs the cross compiler when missing). Extra arguments go
# to cmake's configure step, e.g. -DTOLMAR_TESTS=ON for the Windows tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake make g++-mingw-w64-x86-64-posix
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTOLMAR_TESTS=OFF "$@" >/dev/null
cmake --build build-windows -j"$(nproc)" >/dev/null
echo "build-windows/tolmar.exe"
