#!/usr/bin/env bash
# tolmar's start-up, from its exec to its prompt, against a C program that
# writes the same bytes in the same writes and asks the same query
# (prompt_floor.c: waiting for the reply, and with no wait, as tolmar now
# goes on), in turn, each in a terminal of its own:
#
#   bench/startup/run.sh [--runs N] [--cpu C] [--before TOLMAR]
#
# Builds tolmar (Release, build-startup), traces its writes up to the
# prompt (strace) to make the floor's screen_writes.h, builds the floors and
# exec_to_prompt.c, and runs N rounds (default 40) of tolmar, the floors and
# the build given with --before, pinned to CPU C (default 2: choose an idle
# one). Prints the medians, the time to raw mode, the peak memory and each
# one's difference to tolmar in the same rounds. Linux only; not part of the
# test command.
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=40
cpu=2
before=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --cpu) cpu="$2"; shift 2 ;;
    --before) before="$(realpath "$2")"; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

scripts/deps.sh cmake g++ make gcc strace python3
cmake -S . -B build-startup -DCMAKE_BUILD_TYPE=Release -DTOLMAR_TESTS=OFF >/dev/null
cmake --build build-startup -j8 --target tolmar >/dev/null
out="$PWD/build-startup/startup"
mkdir -p "$out"
cc -O2 -Wall -Wextra -Werror -o "$out/exec_to_prompt" bench/startup/exec_to_prompt.c -lutil -lm

# tolmar's own writes up to the prompt, through the same terminal.
cat >"$out/traced" <<SCRIPT
#!/bin/sh
exec strace -o "$out/trace" -e trace=write -xx -s 65536 "$PWD/build-startup/tolmar"
SCRIPT
chmod +x "$out/traced"
"$out/exec_to_prompt" 1 "$cpu" traced="$out/traced" >/dev/null
python3 - "$out/trace" "$out/screen_writes.h" <<'PY'
import re, sys
query = b"\x1bP$q q\x1b\\\x1b[c"
writes = []
for line in open(sys.argv[1]):
    m = re.match(r'write\(1, "((?:\\x[0-9a-f]{2})*)", \d+\)', line)
    if not m:
        continue
    data = bytes.fromhex(m.group(1).replace("\\x", ""))
    if data == query:
        continue
    writes.append(data)
    if b"Datei ? " in b"".join(writes) and b"\x1b[?25h" in data:
        break
else:
    sys.exit("no prompt in the trace")
with open(sys.argv[2], "w") as out:
    out.write("/* Made by run.sh from a trace of tolmar: its writes up to the prompt. */\n")
    out.write("#include <stddef.h>\n")
    out.write("static const struct { const char *bytes; size_t size; } screenWrites[] = {\n")
    for data in writes:
        out.write('    {"%s", %d},\n' % ("".join("\\%03o" % b for b in data), len(data)))
    out.write("};\n")
PY
cc -O2 -Wall -Wextra -Werror -I"$out" -o "$out/prompt_floor" bench/startup/prompt_floor.c
cc -O2 -Wall -Wextra -Werror -I"$out" -DNO_REPLY_WAIT -o "$out/prompt_floor_no_wait" bench/startup/prompt_floor.c

programs=(tolmar="$PWD/build-startup/tolmar" floor="$out/prompt_floor" floor-no-wait="$out/prompt_floor_no_wait")
[ -n "$before" ] && programs+=(before="$before")
"$out/exec_to_prompt" "$runs" "$cpu" "${programs[@]}"
