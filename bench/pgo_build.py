#!/usr/bin/env python3
"""Builds kaldolist and the other programs optimised from a profile of training runs (g++).

Three steps in one folder:
  1. a Release build with KALDO_PGO=GENERATE, whose programs record how their code runs;
  2. training runs: kaldolist lists sources from pasgen.py (its own seed, not the
     benchmark's) and the test fixtures, under several sets of options, on one job and on
     several;
  3. the Release build again with KALDO_PGO=USE, optimised from what step 2 recorded.

  bench/pgo_build.py --build build/perf-pgo [--work /tmp/kaldo-pgo] [--seed 7]

The result is used like any Release build: bench/run_bench.py --build build/perf-pgo.
The listings are the same as a build without the profile; only their speed differs.
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# What the training runs list: the benchmark's full run at both detail levels, and the
# other listing and cross-reference modes, so that no common path is left cold.
OPTION_SETS = [
    ["-s", "crossReference=Comprehensive", "-s", "sourceListing=Continuous", "-s", "procTableList=On",
     "-s", "codeAnalysis=On", "-s", "detailLevel=3"],
    ["-s", "crossReference=Comprehensive", "-s", "sourceListing=Continuous", "-s", "procTableList=On",
     "-s", "codeAnalysis=On", "-s", "detailLevel=2"],
    ["-s", "crossReference=Procedural", "-s", "sourceListing=Procedural", "-s", "detailLevel=1",
     "-s", "lineNumbers=Procedural", "-s", "blockDiagramming=Graphic", "-s", "lexicalLevels=On",
     "-s", "blockLevels=On", "-s", "activeProcedures=On", "-s", "autoCommenting=On",
     "-s", "reserveWordCase=Lower", "-s", "identifierCase=Forml"],
    ["-s", "crossReference=Comprehensive", "-s", "sourceListing=Off", "-s", "detailLevel=3"],
]


def run(argv, cwd=None, quiet=False):
    print("+ " + " ".join(argv[:8]) + (" ..." if len(argv) > 8 else ""), flush=True)
    out = subprocess.DEVNULL if quiet else None
    p = subprocess.run(argv, cwd=cwd, stdout=out)
    if p.returncode != 0:
        sys.exit("failed (%d): %s" % (p.returncode, " ".join(argv[:8])))


def configure_and_build(build, mode, profile):
    run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release", "-DKALDO_TESTS=OFF",
         "-DKALDO_PGO=" + mode, "-DKALDO_PGO_DIR=" + profile], quiet=True)
    run(["cmake", "--build", build])


def sources(folder):
    names = []
    for root, _, files in os.walk(folder):
        names += [os.path.relpath(os.path.join(root, f), folder) for f in files if f.upper().endswith(".PAS")]
    return sorted(names)


def train(build, work, seed):
    kaldolist = os.path.join(build, "bin", "kaldolist")
    base = ["-q", "-o", "-", "-s", "dosPath=" + os.path.join(build, "bin")]
    if os.path.isdir(work):
        shutil.rmtree(work)
    big, many = os.path.join(work, "big"), os.path.join(work, "many")
    gen = [sys.executable, os.path.join(HERE, "pasgen.py")]
    run(gen + ["big", "--seed", str(seed), "--lines", "60000", "--out", big])
    run(gen + ["many", "--seed", str(seed), "--files", "300", "--dirs", "3", "--out", many])
    fixtures = os.path.join(ROOT, "tests", "fixtures", "pascal")
    for options in OPTION_SETS:
        run([kaldolist] + base + options + ["BIG.PAS"], cwd=big, quiet=True)
        run([kaldolist] + base + options + sources(many), cwd=many, quiet=True)
    run([kaldolist, "-j", "4"] + base + OPTION_SETS[0] + sources(many), cwd=many, quiet=True)
    # The fixtures include sources with errors: their runs fail, which is what they are for.
    files = sources(fixtures)
    print("+ %s ... (%d fixtures)" % (kaldolist, len(files)), flush=True)
    subprocess.run([kaldolist] + base + OPTION_SETS[0] + files, cwd=fixtures, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="the build folder (made or replaced)")
    ap.add_argument("--work", default="/tmp/kaldo-pgo", help="where the training sources are generated")
    ap.add_argument("--seed", type=int, default=7, help="pasgen.py's seed for the training sources")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    profile = os.path.join(build, "pgo-profile")
    if os.path.isdir(profile):
        shutil.rmtree(profile)  # a profile of other sources would not match them
    configure_and_build(build, "GENERATE", profile)
    train(build, os.path.abspath(args.work), args.seed)
    configure_and_build(build, "USE", profile)
    print("built %s with the profile of %s" % (build, profile))


if __name__ == "__main__":
    main()
