#!/usr/bin/env python3
"""Measures kaldolist against a tag indexer and the line count on the same inputs.

One run does everything: it generates the inputs with pasgen.py (deterministic from the
seed), then runs each command several times, the commands taking turns, and reports the
median wall time, the throughput in input MB/s, the ratio to the peer and the peak
resident memory:

  - kaldolist: full source listing and Comprehensive cross-reference at detail levels 2
    and 3, with procedure map and code analysis, written to a file;
  - the peer: Universal Ctags, `ctags -x --languages=Pascal`, written to a file;
  - the floor: `wc -l`.

Inputs: one large program (--big-lines, default 500,000 lines, with its include files) and
many small programs and units in one invocation (--files, default 2,000), the latter also
with kaldolist -j at the machine's core count; then the scaling series at 1x to 16x
(--scale-lines and --scale-files give 1x). The identifier table's memory figures come from
table_figures on the large file.

  bench/run_bench.py --build build/release [--work /tmp/kaldo-bench] [--runs 5]
                     [--compare build/other]
"""
import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

FULL = ["-q", "-o", "-", "-s", "crossReference=Comprehensive", "-s", "sourceListing=Continuous",
        "-s", "procTableList=On", "-s", "codeAnalysis=On"]


def full_listing(build):
    # The standard units' XREF files are looked for along dosPath: it names the folder that
    # holds them, so that the search does not depend on this machine's PATH.
    return FULL + ["-s", "dosPath=" + os.path.join(build, "bin")]


def run_once(argv, cwd, stdout_path):
    """Wall time (s) and peak resident memory (KiB) of one run. The memory comes from GNU
    time, whose own small image is what the measured program replaces (a child forked from
    this script would carry the script's peak into its own)."""
    rss_path = stdout_path + ".rss"
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_path] + argv, cwd=cwd, stdout=out,
                           stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (p.returncode, " ".join(argv[:6]), p.stderr.decode(errors="replace")[-2000:]))
    with open(rss_path) as f:
        rss = int(f.read().split()[-1])
    return elapsed, rss


def measure(cmds, cwd, runs, out_path):
    """Median wall time and largest peak RSS of each command. The commands take turns, one
    run each per round, so that a busy spell of the machine falls on all of them alike."""
    times = {name: [] for name in cmds}
    rss = {name: [] for name in cmds}
    for _ in range(runs):
        for name, argv in cmds.items():
            t, m = run_once(argv, cwd, out_path)
            times[name].append(t)
            rss[name].append(m)
    return {name: (statistics.median(times[name]), max(rss[name])) for name in cmds}


def input_bytes(cwd, files):
    return sum(os.path.getsize(os.path.join(cwd, f)) for f in files)


def generate(args, shape, out, size):
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    flag = ["--lines", str(size)] if shape == "big" else ["--files", str(size), "--dirs", str(args.dirs)]
    subprocess.run([sys.executable, os.path.join(HERE, "pasgen.py"), shape, "--seed", str(args.seed),
                    "--out", out] + flag, check=True)
    names = []
    for root, _, files in os.walk(out):
        names += [os.path.relpath(os.path.join(root, f), out) for f in files]
    names.sort()
    sources = [n for n in names if n.endswith(".PAS")]
    every = [n for n in names if n.endswith(".PAS") or n.endswith(".INC")]
    lines = 0
    for n in every:
        with open(os.path.join(out, n), "rb") as f:
            lines += f.read().count(b"\n")
    return sources, every, lines


def commands(args, sources, every, jobs):
    ctags = [args.ctags, "-x", "--languages=Pascal", "--map-Pascal=+.PAS", "--map-Pascal=+.INC", "-f", "-"]
    out = {}
    # The build measured, then the one it is compared with (--compare), its rows named after it.
    for build, label in [(args.build, "")] + ([(args.compare, " (%s)" % os.path.basename(args.compare))]
                                              if args.compare else []):
        kl = os.path.join(build, "bin", "kaldolist")
        full = full_listing(build)
        out["kaldolist%s detail 3" % label] = [kl, "-j", "1"] + full + ["-s", "detailLevel=3"] + sources
        out["kaldolist%s detail 2" % label] = [kl, "-j", "1"] + full + ["-s", "detailLevel=2"] + sources
        if jobs > 1:
            out["kaldolist%s detail 3 -j %d" % (label, jobs)] = [kl, "-j", str(jobs)] + full + [
                "-s", "detailLevel=3"] + sources
    # The peer reads the include files too: the same bytes as the listing run.
    out["ctags -x"] = ctags + every
    out["wc -l"] = ["wc", "-l"] + every
    return out


def report(title, cwd, lines, nbytes, cmds, args):
    print("\n### %s: %d files, %d lines, %.2f MB\n" % (title, len(cmds["wc -l"]) - 2, lines, nbytes / 1e6))
    print("| command | median s | MB/s | x peer | peak RSS MiB |")
    print("|---|---:|---:|---:|---:|")
    rows = measure(cmds, cwd, args.runs, os.path.join(args.work, "out.txt"))
    peer = rows["ctags -x"][0]
    for name, (t, rss) in rows.items():
        print("| %s | %.3f | %.1f | %.2f | %.1f |" % (name, t, nbytes / 1e6 / t, peer / t, rss / 1024))
    sys.stdout.flush()
    return rows


def table_figures(args, cwd, source):
    tool = os.path.join(args.build, "bin", "table_figures")
    p = subprocess.run([tool, "-s", "crossReference=Comprehensive", "-s", "detailLevel=3",
                        "-s", "dosPath=" + os.path.join(args.build, "bin"), source], cwd=cwd,
                       capture_output=True, text=True, check=True)
    f = dict(kv.split("=") for kv in p.stdout.split())
    f = {k: int(v) for k, v in f.items()}
    print("\n### Identifier table at the end of the large file\n")
    print("| figure | value |")
    print("|---|---:|")
    print("| entries | %d |" % f["entries"])
    print("| distinct names | %d |" % f["names"])
    print("| recorded references | %d |" % f["references"])
    print("| reference blocks | %d (%.2f references each) |" % (f["blocks"], f["references"] / max(f["blocks"], 1)))
    print("| bytes per entry (record) | %.1f |" % (f["entry_bytes"] / f["entries"]))
    print("| bytes per entry (record and index) | %.1f |" % ((f["entry_bytes"] + f["index_bytes"]) / f["entries"]))
    print("| bytes per recorded reference | %.1f |" % (f["block_bytes"] / max(f["references"], 1)))


def same_listing(args, cwd, sources, jobs):
    """The -j N listing is byte for byte the -j 1 listing (the clock's texts aside)."""
    kl = os.path.join(args.build, "bin", "kaldolist")
    FULL = full_listing(args.build)
    outs = []
    for j in (1, jobs):
        p = subprocess.run([kl, "-j", str(j)] + FULL + ["-s", "detailLevel=3"] + sources, cwd=cwd,
                           capture_output=True, check=True)
        outs.append(p.stdout)
    import re
    clock = re.compile(rb"\d{1,2}:\d\d:\d\d [AP]M")
    return clock.sub(b"T", outs[0]) == clock.sub(b"T", outs[1])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="a Release build directory (bin/kaldolist, bin/table_figures)")
    ap.add_argument("--compare", help="another build directory, measured turn about with --build in the "
                    "large-file and many-files tables")
    ap.add_argument("--work", default="/tmp/kaldo-bench")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", choices=["big", "many", "scaling"], help="run one part only")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--big-lines", type=int, default=500000)
    ap.add_argument("--files", type=int, default=2000)
    ap.add_argument("--dirs", type=int, default=20, help="folders the small files are spread over (0: one folder)")
    ap.add_argument("--scale-lines", type=int, default=50000, help="the large file at 1x of the scaling series")
    ap.add_argument("--scale-files", type=int, default=125, help="the small files at 1x of the scaling series")
    ap.add_argument("--scales", default="1,2,4,8,16")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--ctags", default="ctags")
    ap.add_argument("--skip-scaling", action="store_true")
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    if args.compare:
        args.compare = os.path.abspath(args.compare)
    os.makedirs(args.work, exist_ok=True)

    print("## Benchmark run\n")
    print("- machine: %s, %d cores, Python %s" % (platform.platform(), os.cpu_count(), platform.python_version()))
    try:
        with open("/proc/cpuinfo") as f:
            model = [l.split(":", 1)[1].strip() for l in f if l.startswith("model name")]
        if model:
            print("- processor: %s" % model[0])
    except OSError:
        pass
    ver = subprocess.run([args.ctags, "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    print("- peer: %s" % ver)
    print("- runs per command: %d (median time, largest peak RSS)" % args.runs)
    print("- command: %s" % " ".join(sys.argv))

    if args.only in (None, "big"):
        big = os.path.join(args.work, "big")
        sources, every, lines = generate(args, "big", big, args.big_lines)
        report("One large file", big, lines, input_bytes(big, every), commands(args, sources, every, 1), args)
        table_figures(args, big, "BIG.PAS")

    if args.only in (None, "many"):
        many = os.path.join(args.work, "many")
        sources, every, lines = generate(args, "many", many, args.files)
        report("Many small files in one invocation (%d folders)" % args.dirs, many, lines, input_bytes(many, every),
               commands(args, sources, every, args.jobs), args)
        print("\n-j %d listing identical to -j 1: %s" % (args.jobs, same_listing(args, many, sources, args.jobs)))

    if args.skip_scaling or args.only in ("big", "many"):
        return
    for shape, base in (("big", args.scale_lines), ("many", args.scale_files)):
        print("\n### Scaling, %s (1x = %d %s)\n" % ("one file" if shape == "big" else "many files", base,
                                                   "lines" if shape == "big" else "files"))
        print("| size | lines | MB | kaldolist s | us per line | peak RSS MiB | ctags s | wc s |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|")
        for s in [int(x) for x in args.scales.split(",")]:
            d = os.path.join(args.work, "scale-%s-%d" % (shape, s))
            sources, every, lines = generate(args, shape, d, base * s)
            cmds = commands(args, sources, every, 1)
            out = os.path.join(args.work, "out.txt")
            rows = measure({k: cmds[k] for k in ("kaldolist detail 3", "ctags -x", "wc -l")}, d, args.runs, out)
            t, rss = rows["kaldolist detail 3"]
            tc, tw = rows["ctags -x"][0], rows["wc -l"][0]
            print("| %dx | %d | %.1f | %.3f | %.2f | %.1f | %.3f | %.3f |" % (
                s, lines, input_bytes(d, every) / 1e6, t, t / lines * 1e6, rss / 1024, tc, tw))
            sys.stdout.flush()
            shutil.rmtree(d)


if __name__ == "__main__":
    main()
