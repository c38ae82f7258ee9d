#!/usr/bin/env python3
"""Times tolmar against dd bs=512 and rules.awk on generated sources.

Called by bench/run.sh, which builds tolmar first; see there for use.

For each size it makes (or reuses) a realistic source S<size>M.SCM in the
work folder (an object file: about one line in twelve a keyword line), and
three more of the --extremes size: D<n>M.SCM (keyword-dense, about a third
keyword lines), E<n>M.SCM (only empty lines) and K<n>M.SCM (only keyword
lines); checks once that tolmar's OUTPUT.SCA equals the output of rules.awk
byte for byte, then runs the commands in turn, several rounds, each
writing a fresh output file in the work folder:

    tolmar      printf 'S<size>M.SCM\\r\\n' | tolmar >/dev/null   (in the work folder)
    file        tolmar -o file.out S<size>M.SCM                  (the source named, no dialogue)
    dd          dd if=S<size>M.SCM of=dd.out bs=512
    awk         LC_ALL=C awk -f rules.awk S<size>M.SCM >awk.out   (not with --no-awk)
    floor       floor S<size>M.SCM BYTES   (with --floor: tolmar's reads and
                writes of that source, BYTES its output's size, and no other work)

With --before, a second tolmar build runs in each round as well, so that
the two builds meet the same load. Ratios are taken per round (tolmar
against dd of the same round) and their median is given, so that the load
changing between rounds does not mix into them; for each target also the
interval that holds the true median with a chance of 95 %, and the same for
all realistic rounds together.

tolmar runs in a session of its own, so it has no controlling terminal and
shows nothing; its standard input is a pipe. Each command runs under GNU
time, which gives its peak resident memory; times are wall-clock from start
to exit, measured here.
"""

import argparse
import filecmp
import math
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, HERE)
import gen_scenery  # noqa: E402

MiB = 1 << 20


GNU_TIME = "/usr/bin/time"


def run_child(argv, cwd, stdin_bytes=None, stdout_path=None, env=None):
    """Runs argv to its end; returns (seconds, exit status, peak RSS in KiB).

    The command runs under GNU time, which reports its peak RSS: a child
    forked straight from this Python process would count Python's own pages
    in its ru_maxrss. Every command gets the same wrapper, so the times stay
    comparable.
    """
    rss_path = os.path.join(cwd, ".rss")
    stdin = subprocess.PIPE if stdin_bytes is not None else subprocess.DEVNULL
    stdout = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        child = subprocess.Popen([GNU_TIME, "-f", "%M", "-o", rss_path, "--"] + argv, cwd=cwd,
                                 stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL,
                                 start_new_session=True, env=env)
        if stdin_bytes is not None:
            child.stdin.write(stdin_bytes)
            child.stdin.close()
        status = child.wait()
        elapsed = time.perf_counter() - start
    finally:
        if stdout_path:
            stdout.close()
    with open(rss_path) as f:
        lines = f.read().split()
    os.remove(rss_path)
    # GNU time puts "Command exited with non-zero status N" before the figure.
    return elapsed, status, int(lines[-1])


def ensure_source(path, size, seed, kind):
    generator = os.path.join(HERE, "gen_scenery.py")
    if (os.path.exists(path) and os.path.getsize(path) == size
            and os.path.getmtime(path) >= os.path.getmtime(generator)):
        return
    print("generating %s (%d bytes)..." % (os.path.basename(path), size), file=sys.stderr)
    with open(path + ".tmp", "wb") as f:
        gen_scenery.generate(size, seed, f, kind)
    os.replace(path + ".tmp", path)


def remove(*paths):
    for p in paths:
        try:
            os.remove(p)
        except FileNotFoundError:
            pass


def per_round(times, tool, against):
    """The ratios tool / against, one per round."""
    return [t / a for t, a in zip(times[tool], times[against])]


def ratio_medians(times, tool, against):
    """The median of the per-round ratios tool / against."""
    return statistics.median(per_round(times, tool, against))


def median_interval(values, level=0.95):
    """The distribution-free interval that holds the true median with at
    least the given probability: the j-th smallest and the j-th largest of
    the values, j the largest rank for which the chance that fewer than j
    of n values fall below the median (binomial, n and one half) is at most
    (1 - level) / 2. None where there are too few values for it (below 6 at
    95 %)."""
    ordered = sorted(values)
    n = len(ordered)
    tail = (1 - level) / 2
    below = 0.0  # the chance that fewer than j values fall below the median
    j = 0
    while j < n:
        exactly = math.comb(n, j) / 2 ** n  # the chance that exactly j do
        if below + exactly > tail:
            break
        below += exactly
        j += 1
    if j == 0:
        return None
    return ordered[j - 1], ordered[n - j]


def interval_text(values, digits=2):
    bounds = median_interval(values)
    if not bounds:
        return "too few rounds for an interval"
    return "95 %% interval of the median %.*f to %.*f" % (digits, bounds[0], digits, bounds[1])


def paired_text(ratios):
    """The after build against the before build, round by round, with the
    interval of its median: the two ran next to each other, so that the
    machine's swings mostly cancel, and this interval is the narrower."""
    bounds = median_interval(ratios)
    text = "after/before per round %.3f" % statistics.median(ratios)
    return text + (" (95 %% interval %.3f to %.3f)" % bounds if bounds else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tolmar", required=True)
    parser.add_argument("--before", help="a second tolmar build, timed in the same rounds")
    parser.add_argument("--dir", required=True, help="work folder for sources and outputs")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--awk", default="awk")
    parser.add_argument("--extremes", type=int, default=64, metavar="MiB",
                        help="size of the other sources (keyword-dense, only empty lines, only keyword lines); 0: none")
    parser.add_argument("--floor", help="the floor program (bench/floor.c), timed in the same rounds")
    parser.add_argument("--no-awk", action="store_true", help="awk only checks the outputs, untimed")
    parser.add_argument("sizes", nargs="*", type=int, default=[1, 16, 256], help="sizes of the realistic sources in MiB")
    args = parser.parse_args()

    tolmar = os.path.abspath(args.tolmar)
    before = os.path.abspath(args.before) if args.before else None
    floor = os.path.abspath(args.floor) if args.floor else None
    rules = os.path.join(HERE, "rules.awk")
    dd = shutil.which("dd")
    awk = shutil.which(args.awk)
    work = os.path.abspath(args.dir)
    os.makedirs(work, exist_ok=True)
    out_tolmar = os.path.join(work, "OUTPUT.SCA")
    out_dd = os.path.join(work, "dd.out")
    out_file = os.path.join(work, "file.out")
    out_awk = os.path.join(work, "awk.out")
    out_floor = os.path.join(work, "floor.out")
    awk_env = dict(os.environ, LC_ALL="C")

    # (kind, size MiB, file name)
    sources = [("realistic", mib, "S%dM.SCM" % mib) for mib in args.sizes]
    if args.extremes > 0:
        sources += [("dense", args.extremes, "D%dM.SCM" % args.extremes),
                    ("empty", args.extremes, "E%dM.SCM" % args.extremes),
                    ("keywords", args.extremes, "K%dM.SCM" % args.extremes)]

    rows = []
    ok = True
    for kind, mib, name in sources:
        src = os.path.join(work, name)
        ensure_source(src, mib * MiB, args.seed, kind)
        answer = (name + "\r\n").encode()

        commands = {"tolmar": lambda: run_child([tolmar], work, stdin_bytes=answer)}
        if before:
            commands["before"] = lambda: run_child([before], work, stdin_bytes=answer)
        commands["file"] = lambda: run_child([tolmar, "-o", out_file, src], work)
        commands["dd"] = lambda: run_child([dd, "if=" + src, "of=" + out_dd, "bs=512", "status=none"], work)
        commands["awk"] = lambda: run_child([awk, "-f", rules, src], work, stdout_path=out_awk, env=awk_env)
        outputs = {"tolmar": out_tolmar, "before": out_tolmar, "file": out_file, "dd": out_dd, "awk": out_awk,
                   "floor": out_floor}

        # One untimed round: warms the page cache and checks the outputs
        # (both tolmar builds against awk).
        same_awk = True
        for tool, cmd in commands.items():
            remove(outputs[tool])
            _, status, _ = cmd()
            if status != 0:
                print("%s failed on %s with exit status %d" % (tool, name, status), file=sys.stderr)
                sys.exit(1)
            if tool in ("tolmar", "before"):
                saved = out_tolmar + "." + tool
                os.replace(out_tolmar, saved)
        output_size = os.path.getsize(out_tolmar + ".tolmar")
        for tool in commands:
            if tool in ("tolmar", "before"):
                saved = out_tolmar + "." + tool
                same_awk = same_awk and filecmp.cmp(saved, out_awk, shallow=False)
                remove(saved)
        same_awk = same_awk and filecmp.cmp(out_file, out_awk, shallow=False)
        if floor:
            commands["floor"] = lambda: run_child([floor, src, str(output_size)], work)
        if args.no_awk:
            del commands["awk"]
        same_dd = filecmp.cmp(src, out_dd, shallow=False)
        if not (same_awk and same_dd):
            print("%s: outputs differ (tolmar vs awk %s, dd copy %s)"
                  % (name, "same" if same_awk else "DIFFERENT", "same" if same_dd else "DIFFERENT"),
                  file=sys.stderr)
            ok = False

        times = {tool: [] for tool in commands}
        times.setdefault("awk", [])
        rss = {tool: [] for tool in commands}
        for _ in range(args.runs):
            for tool, cmd in commands.items():
                remove(outputs[tool])
                elapsed, status, peak = cmd()
                if status != 0:
                    print("%s failed on %s with exit status %d" % (tool, name, status), file=sys.stderr)
                    sys.exit(1)
                times[tool].append(elapsed)
                rss[tool].append(peak)
        remove(*outputs.values())
        print("%s: tolmar/dd per round %s (tolmar s %s, dd s %s); file/dd %s" % (
            name, " ".join("%.2f" % (t / d) for t, d in zip(times["tolmar"], times["dd"])),
            " ".join("%.3f" % t for t in times["tolmar"]), " ".join("%.3f" % d for d in times["dd"]),
            " ".join("%.2f" % (t / d) for t, d in zip(times["file"], times["dd"]))),
              file=sys.stderr)
        rows.append((kind, mib, name, times, rss, same_awk))

    print()
    print("median of %d rounds; ratios are the medians of the per-round ratios (the commands run in turn"
          " in each round); tolmar with stdin a pipe, dd bs=512, %s -f rules.awk (LC_ALL=C)"
          % (args.runs, os.path.basename(os.path.realpath(awk))))
    head = ["source", "size MiB", "build", "tolmar s", "dd s", "awk s", "tolmar/dd", "tolmar/awk",
            "tolmar ms/MiB", "dd ms/MiB", "tolmar peak RSS KiB", "same as awk"]
    print("| " + " | ".join(head) + " |")
    print("|---|" + "|".join("---:" for _ in head[1:]) + "|")
    builds = (["before", "tolmar"] if before else ["tolmar"]) + ["file"]
    for kind, mib, name, times, rss, same in rows:
        d = statistics.median(times["dd"])
        timed_awk = bool(times["awk"])
        a = statistics.median(times["awk"]) if timed_awk else 0.0
        for build in builds:
            t = statistics.median(times[build])
            print("| %s | %d | %s | %.3f | %.3f | %s | %.2f | %s | %.2f | %.2f | %d | %s |" % (
                kind, mib, build_label(build, before), t, d,
                "%.3f" % a if timed_awk else "-", ratio_medians(times, build, "dd"),
                "%.2f" % ratio_medians(times, build, "awk") if timed_awk else "-",
                1000 * t / mib, 1000 * d / mib, max(rss[build]), "yes" if same else "NO"))

    if floor:
        # Against the floor: the same reads and writes, no other work.
        print()
        floor_limits = {"realistic": 1.05, "empty": 1.05, "dense": 1.12, "keywords": 1.12}
        for kind, mib, name, times, rss, _ in rows:
            for build in builds:
                r = ratio_medians(times, build, "floor")
                print("%-9s %4d MiB: %s/floor %.3f (target <= %.2f) %s; %s; floor/dd %.3f"
                      % (kind, mib, build_label(build, before), r, floor_limits[kind],
                         verdict(r <= floor_limits[kind]), interval_text(per_round(times, build, "floor"), 3),
                         ratio_medians(times, "floor", "dd")))

    # The targets: realistic sources of 16 MiB and more, and the two extremes.
    limits = {"realistic": 1.18, "dense": None, "empty": 1.10, "keywords": 1.5}
    judged = [r for r in rows if r[0] != "realistic" or r[1] >= 16]
    if judged:
        print()
        for kind, mib, name, times, rss, _ in judged:
            r = ratio_medians(times, "tolmar", "dd")
            target = ("target <= %.2f) %s" % (limits[kind], verdict(r <= limits[kind]))
                      if limits[kind] is not None else "no target)")
            print("%-9s %4d MiB: tolmar/dd %.2f (%s; %s"
                  % (kind, mib, r, target, interval_text(per_round(times, "tolmar", "dd"))))
            # No worse than the dialogue: not above the interval of its median.
            f = ratio_medians(times, "file", "dd")
            bounds = median_interval(per_round(times, "tolmar", "dd"))
            print("%-9s %4d MiB: tolmar -o SOURCE: file/dd %.2f (target: not above the dialogue's interval) %s; %s"
                  % (kind, mib, f, verdict(bounds is None or f <= bounds[1]), interval_text(per_round(times, "file", "dd"))))
            if before:
                print("%-9s %4d MiB: before build tolmar/dd %.2f; %s; %s"
                      % (kind, mib, ratio_medians(times, "before", "dd"), interval_text(per_round(times, "before", "dd")),
                         paired_text(per_round(times, "tolmar", "before"))))
        # All rounds of the realistic sources together: the same target for
        # every size, so their rounds pool, and the interval narrows.
        big = [r for r in judged if r[0] == "realistic"]
        if len(big) > 1:
            pooled = [x for r in big for x in per_round(r[3], "tolmar", "dd")]
            m = statistics.median(pooled)
            print("realistic, all %d rounds of %s MiB: tolmar/dd %.2f (target <= %.2f) %s; %s"
                  % (len(pooled), " ".join(str(r[1]) for r in big), m, limits["realistic"],
                     verdict(m <= limits["realistic"]), interval_text(pooled)))
            # The named source against the dialogue: its pooled median and
            # whether it lies above the dialogue's interval.
            named = [x for r in big for x in per_round(r[3], "file", "dd")]
            bounds = median_interval(pooled)
            fm = statistics.median(named)
            worse = bounds is not None and fm > bounds[1]
            print("realistic, all %d rounds: tolmar -o SOURCE file/dd %.2f; %s; against the dialogue's %.2f: %s"
                  % (len(named), fm, interval_text(named), m,
                     "WORSE (above its interval)" if worse else "no worse (not above its interval)"))
            if before:
                # Whether the change moved the figure: the after build's
                # pooled median against the interval of the before build's.
                old = [x for r in big for x in per_round(r[3], "before", "dd")]
                bounds = median_interval(old)
                after_before = [x for r in big for x in per_round(r[3], "tolmar", "before")]
                moved = bounds is not None and not bounds[0] <= m <= bounds[1]
                print("realistic, before build: tolmar/dd %.2f; %s; after %.2f %s it; %s"
                      % (statistics.median(old), interval_text(old), m, "OUTSIDE" if moved else "inside",
                         paired_text(after_before)))
        # The heap holds the current line and its copies, so the peak follows
        # the longest line (at most 32,767 bytes), not the size of the file.
        peaks = [max(r[4]["tolmar"]) for r in rows]
        print("peak RSS: %d to %d KiB over all sources (target < 4096 KiB, within 256 KiB for every one) %s"
              % (min(peaks), max(peaks), verdict(max(peaks) < 4096 and max(peaks) - min(peaks) <= 256)))
        per = [1000 * statistics.median(r[3]["tolmar"]) / r[1] for r in big]
        if len(per) > 1:
            growth = max(per) / per[0]
            print("tolmar ms/MiB from %d to %d MiB: %s (largest / first %.2f, target <= 1.15 for linear time) %s"
                  % (big[0][1], big[-1][1], " ".join("%.2f" % p for p in per), growth,
                     verdict(growth <= 1.15)))
    if not ok:
        sys.exit(1)


def build_label(build, before):
    """How a build's rows are named: the named source's as "-o, named"."""
    return {"before": "before", "file": "-o, named"}.get(build, "after" if before else "this")


def verdict(met):
    return "met" if met else "MISSED"


if __name__ == "__main__":
    main()
