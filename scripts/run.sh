#!/usr/bin/env bash
# Builds tolmar and starts it in examples/, next to a sample scenery source.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make
cmake -S . -B build -DTOLMAR_TESTS=OFF >/dev/null
cmake --build build --target tolmar -j"$(nproc)" >/dev/null
cd examples
exec ../build/tolmar
