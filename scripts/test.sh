#!/usr/bin/env bash
# Builds tolmar and runs every test: unit tests and the end-to-end tests in a
# pseudo-terminal. Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make pkg-config libgtest-dev libvterm-dev

jobs=$(nproc)
cmake -S . -B build -DTOLMAR_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
