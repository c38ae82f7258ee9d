#!/usr/bin/env bash
# Makes the README's pictures of the screen, docs/screen-question.svg and
# docs/screen-end.svg, from a run of the tolmar built in build/ on the sample
# examples/SEEPLATZ.SCM, read through a terminal emulator (libvterm). The
# test ScreenPictures fails until they are made again after the screen
# changed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make pkg-config libgtest-dev libvterm-dev
cmake -S . -B build -DTOLMAR_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target tolmar tolmar_screen_pictures >/dev/null
build/tests/tolmar_screen_pictures --write docs build/tolmar examples/SEEPLATZ.SCM
