#!/usr/bin/env python3
"""Checks that kaldolist's time grows with its input, not faster, for sources of one
shape each: the shapes a generated program never takes to the extreme. Each shape is
listed at a size and at four times that size; the table gives the fastest of --runs
wall times and their ratio, which stays near 4 when the cost is linear (at the small
size a run's fixed cost of a few milliseconds weighs more, so a ratio below 4 is usual).

  bench/shapes.py --build build/release [--work /tmp/kaldo-shapes] [--size 2000] [--runs 3]

Shapes: many FORWARD routines and their bodies, one variable referenced on every line,
many conditional symbols set and tested, a CASE of many labels, many pointer types
declared before their records, a file included many times, many routines with locals, a
record of many fields used inside WITH and as V.F, a record of 300 fields used inside
WITH for many lines, and many programs listed with -o '*.LST' into their own folder
(which their units are looked for in first).
"""
import argparse
import os
import shutil
import subprocess
import sys
import time


def lines_of(kind, n):
    w = []
    if kind == "forward routines":
        w.append("PROGRAM F;")
        w += ["PROCEDURE P%d(A: Integer); FORWARD;" % i for i in range(n)]
        w += ["PROCEDURE P%d; BEGIN P%d(1) END;" % (i, (i * 7) % n) for i in range(n)]
        w.append("BEGIN P0(1) END.")
    elif kind == "one variable everywhere":
        w += ["PROGRAM R; VAR X: Integer;", "BEGIN"] + ["  X := X + 1;"] * n + ["END."]
    elif kind == "conditional symbols":
        w.append("PROGRAM D;")
        w += ["{$DEFINE S%d}" % i for i in range(n)]
        w += ["{$IFDEF S%d} {$ENDIF}" % ((i * 13) % n) for i in range(n)]
        w.append("BEGIN END.")
    elif kind == "CASE labels":
        w.append("PROGRAM C; VAR X: Integer; BEGIN CASE X OF")
        w += ["  %d: X := %d;" % (i, i) for i in range(n)]
        w.append("END END.")
    elif kind == "pointer types":
        w.append("PROGRAM Q; TYPE")
        w += ["  P%d = ^R%d; R%d = RECORD N: P%d END;" % (i, i, i, i) for i in range(n)]
        w.append("BEGIN END.")
    elif kind == "includes":
        w += ["PROGRAM I; VAR X: Integer; BEGIN"] + ["  {$I SMALL.INC}"] * n + ["END."]
    elif kind == "routines with locals":
        w.append("PROGRAM L;")
        w += ["PROCEDURE P%d; VAR A, B, C%d: Integer; BEGIN A := B + C%d END;" % (i, i, i) for i in range(n)]
        w.append("BEGIN END.")
    elif kind == "fields inside WITH":
        w += ["PROGRAM W; TYPE T = RECORD"] + ["  F%d: Integer;" % i for i in range(n)]
        w += ["END; VAR V: T; BEGIN WITH V DO BEGIN"] + ["  F%d := 1;" % ((i * 7) % n) for i in range(n)]
        w.append("END END.")
    elif kind == "fields as V.F":
        w += ["PROGRAM W; TYPE T = RECORD"] + ["  F%d: Integer;" % i for i in range(n)]
        w += ["END; VAR V: T; BEGIN"] + ["  V.F%d := 1;" % ((i * 7) % n) for i in range(n)] + ["END."]
    elif kind == "lines inside WITH of 300 fields":
        w += ["PROGRAM W; TYPE T = RECORD"] + ["  Field%d: Integer;" % i for i in range(300)]
        w += ["END; VAR V: T; I, J: Integer; BEGIN WITH V DO BEGIN"]
        w += ["  Field%d := I + J + Field%d;" % ((i * 7) % 300, (i * 3) % 300) for i in range(5 * n)]
        w.append("END END.")
    return w


def write(path, lines):
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def fastest(argv, cwd, runs, before=None):
    best = None
    for _ in range(runs):
        if before:
            before()
        start = time.perf_counter()
        p = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if p.returncode != 0:
            sys.exit("failed (%d): %s\n%s" % (p.returncode, " ".join(argv[:6]), p.stderr.decode(errors="replace")[-2000:]))
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="a Release build directory (bin/kaldolist)")
    ap.add_argument("--work", default="/tmp/kaldo-shapes")
    ap.add_argument("--size", type=int, default=2000, help="the shapes' size at 1x (routines, lines, fields, ...)")
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    kaldolist = os.path.join(os.path.abspath(args.build), "bin", "kaldolist")
    full = ["-q", "-o", "-", "-s", "crossReference=Comprehensive", "-s", "sourceListing=Continuous",
            "-s", "procTableList=On", "-s", "codeAnalysis=On", "-s", "detailLevel=3",
            "-s", "dosPath=" + os.path.join(os.path.abspath(args.build), "bin")]
    if os.path.isdir(args.work):
        shutil.rmtree(args.work)
    os.makedirs(args.work)

    print("| shape | 1x s | 4x s | 4x / 1x |")
    print("|---|---:|---:|---:|")
    kinds = ["forward routines", "one variable everywhere", "conditional symbols", "CASE labels", "pointer types",
             "includes", "routines with locals", "fields inside WITH", "fields as V.F",
             "lines inside WITH of 300 fields"]
    for kind in kinds:
        times = []
        for scale in (1, 4):
            d = os.path.join(args.work, "%s-%d" % (kind.replace(" ", "_"), scale))
            os.makedirs(d)
            write(os.path.join(d, "SMALL.INC"), ["X := X + 1;"])
            write(os.path.join(d, "SHAPE.PAS"), lines_of(kind, args.size * scale))
            times.append(fastest([kaldolist] + full + ["SHAPE.PAS"], d, args.runs))
        print("| %s | %.3f | %.3f | %.1f |" % (kind, times[0], times[1], times[1] / times[0]))
        sys.stdout.flush()

    # Many programs, each using a unit, listed into their own folder: every run adds a file
    # to the folder in which the next run looks for its units first.
    times = []
    for scale in (1, 4):
        d = os.path.join(args.work, "listings-%d" % scale)
        os.makedirs(d)
        names = []
        for i in range(args.size // 4 * scale):
            names.append("P%d.PAS" % i)
            write(os.path.join(d, names[-1]), ["PROGRAM P%d;" % i, "USES Crt;", "BEGIN", "  ClrScr", "END."])
        argv = [kaldolist] + ["-o", "*.LST"] + full[3:] + names

        def clear():
            for f in os.listdir(d):
                if f.endswith(".LST"):
                    os.remove(os.path.join(d, f))
        times.append(fastest(argv, d, args.runs, clear))
    print("| programs listed with -o '*.LST' beside their sources (%d at 1x) | %.3f | %.3f | %.1f |" % (
        args.size // 4, times[0], times[1], times[1] / times[0]))
    shutil.rmtree(args.work)


if __name__ == "__main__":
    main()
