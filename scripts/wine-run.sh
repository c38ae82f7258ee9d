#!/usr/bin/env bash
# Runs a Windows program under wine64 without a display and without Wine's
# debug messages. WINEPREFIX is the caller's if set (the test command gives
# each run one of its own), else one kept in build-windows/.
#   wine-run.sh PROGRAM [ARGUMENT...]
#   wine-run.sh --prepare   makes the prefix, waits until Wine has settled,
#                           and starts a wineserver that stays until killed
# Where standard output is a pipe (CTest, test discovery), a program that
# fails before writing a byte is reported as a start failure, with what Wine
# said on standard error, and started once more: now and then Wine fails to
# start a program (a test program ended with status 1 before its first
# line, and passed in the next run).
# A program that fails so twice is reported with the second run's status.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/build-windows/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine's console writes in the locale's character set; without a UTF-8
# locale (a fresh machine may have none) the code page 437 letters come out
# as ASCII stand-ins.
export LC_ALL=C.UTF-8
# No X display: Wine's console and services then stay on the terminal.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe,mscoree,mshtml=}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"

# A new prefix takes some seconds once; runs that start together wait for it.
# Its registry files are written when its server ends, so that is waited for
# (also for the services wineboot leaves running) before they count as made.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot -i </dev/null >"$WINEPREFIX.log" 2>&1 || true
      timeout 120 "$wineserver" -w || true
      if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "wine-run.sh: Wine could not make the prefix $WINEPREFIX:" >&2
        cat "$WINEPREFIX.log" >&2
        exit 1
      fi
    fi
  ) 9>"$WINEPREFIX.lock"
fi

if [ "${1:-}" = "--prepare" ]; then
  # Once everything of the prefix's making has ended, one server is started
  # for all the runs to come, so that none starts while another's is
  # shutting down.
  if ! timeout 120 "$wineserver" -w; then
    echo "wine-run.sh: Wine's processes in $WINEPREFIX did not end within 120 s" >&2
    exit 1
  fi
  "$wineserver" -p
  exit 0
fi

if [ ! -p /dev/stdout ]; then
  exec "$wine" "$@"
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# One run with its output passed on as it comes; true where it ended with a
# failure before writing anything.
run_once() {
  set +e
  "$wine" "$@" 2>"$scratch/stderr" | tee "$scratch/stdout"
  status=${PIPESTATUS[0]}
  set -e
  [ "$status" -ne 0 ] && [ ! -s "$scratch/stdout" ]
}
report_start_failure() {
  echo "wine-run.sh: start failure: ${1:-} ended with status $status before writing anything$2." >&2
  if [ -s "$scratch/stderr" ]; then
    echo "Wine said:" >&2
  else
    echo "Wine said nothing (WINEDEBUG=$WINEDEBUG; WINEDEBUG=err+all shows its errors)." >&2
  fi
  cat "$scratch/stderr" >&2
}
if run_once "$@"; then
  report_start_failure "${1:-}" "; started once more"
  if run_once "$@"; then
    report_start_failure "${1:-}" " the second time too"
    exit "$status"
  fi
fi
cat "$scratch/stderr" >&2
exit "$status"
