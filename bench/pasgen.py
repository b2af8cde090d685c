#!/usr/bin/env python3
"""Generates Pascal sources in the Turbo Pascal 5.5 dialect for the benchmarks.

Deterministic from a seed and a size. Two shapes:

  pasgen.py big  --seed S --lines N --out DIR   one program of about N lines with its
                                                include files (BIG.PAS, BIG*.INC)
  pasgen.py many --seed S --files N --out DIR   N small programs and units (P*.PAS, U*.PAS),
            [--dirs D]                          spread over D folders D00, D01, ... when D > 0

The text is what a real project of the time looks like: units with interface and
implementation parts, objects with virtual methods, records and pointers, nested
routines with parameters and locals (the same local names in many routines), WITH,
CASE, loops, comments of both kinds, compiler directives and include files.
"""
import argparse
import os
import random

WORDS = [
    "Count", "Total", "Index", "Buffer", "Name", "Value", "Result", "Level", "Width", "Height",
    "Limit", "Offset", "Size", "Key", "Item", "Node", "List", "Table", "Entry", "Cursor", "Line",
    "Page", "Column", "Row", "Flag", "State", "Mode", "Speed", "Color", "Score", "Price", "Amount",
    "Stock", "Order", "Client", "Date", "Time", "Delay", "Step", "Range", "Start", "Stop", "Last",
    "First", "Prev", "Sum", "Average", "Total", "Weight", "Depth", "Cost", "Rate", "Tax", "Code",
]
VERBS = [
    "Init", "Load", "Save", "Draw", "Show", "Hide", "Move", "Sort", "Find", "Scan", "Read", "Write",
    "Check", "Update", "Reset", "Clear", "Print", "Parse", "Count", "Merge", "Split", "Fill", "Copy",
    "Open", "Close", "Compute", "Adjust", "Report", "Insert", "Delete",
]
LOCALS = ["I", "J", "K", "N", "Temp", "Done", "Ch", "S", "Count", "Total", "P", "Q"]
COMMENTS = [
    "keep the running total in range", "walk the list once", "nothing to do for an empty table",
    "the caller owns the buffer", "see the note on page layout", "rounding matters here",
    "order is important: the index is used below", "a sentinel ends the scan",
    "update the screen only when something changed", "values come from the configuration",
]


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.out = []

    def pick(self, seq):
        return seq[self.r.randrange(len(seq))]

    def line(self, text=""):
        self.out.append(text)

    def comment(self, indent):
        c = self.pick(COMMENTS)
        if self.r.random() < 0.5:
            self.line(indent + "{ " + c + " }")
        else:
            self.line(indent + "(* " + c + " *)")

    # --- statements -----------------------------------------------------------------

    def expr(self, names, depth=0):
        a = self.pick(names)
        if depth < 2 and self.r.random() < 0.5:
            op = self.pick(["+", "-", "*", "DIV", "MOD"])
            return "%s %s %s" % (a, op, self.expr(names, depth + 1))
        if self.r.random() < 0.3:
            return "%s + %d" % (a, self.r.randrange(1, 100))
        return a

    def cond(self, names):
        return "%s %s %s" % (self.pick(names), self.pick(["<", ">", "=", "<>", "<=", ">="]), self.expr(names, 1))

    def statements(self, ints, calls, recs, indent, budget, depth=0):
        """About `budget` lines of statements; the last one has no ";"."""
        lines = []
        used = 0
        while used < budget:
            kind = self.r.random()
            ind = indent
            if depth < 3 and kind < 0.12:
                var = self.pick(ints)
                lines.append(ind + "FOR %s := 1 TO %s DO" % (var, self.expr(ints, 1)))
                lines.append(ind + "BEGIN")
                inner = self.statements(ints, calls, recs, ind + "  ", 3, depth + 1)
                lines.extend(inner)
                lines.append(ind + "END")
                used += len(inner) + 3
            elif depth < 3 and kind < 0.22:
                lines.append(ind + "IF %s THEN" % self.cond(ints))
                lines.append(ind + "  %s := %s" % (self.pick(ints), self.expr(ints)))
                lines.append(ind + "ELSE")
                lines.append(ind + "  %s := %s" % (self.pick(ints), self.expr(ints)))
                used += 4
            elif depth < 3 and kind < 0.30:
                lines.append(ind + "CASE %s MOD 4 OF" % self.pick(ints))
                for v in range(3):
                    lines.append(ind + "  %d: %s := %s;" % (v, self.pick(ints), self.expr(ints)))
                lines.append(ind + "ELSE")
                lines.append(ind + "  %s := 0" % self.pick(ints))
                lines.append(ind + "END")
                used += 6
            elif depth < 3 and kind < 0.36:
                lines.append(ind + "WHILE %s DO" % self.cond(ints))
                lines.append(ind + "  %s := %s" % (self.pick(ints), self.expr(ints)))
                used += 2
            elif depth < 3 and kind < 0.41:
                lines.append(ind + "REPEAT")
                lines.append(ind + "  %s := %s" % (self.pick(ints), self.expr(ints)))
                lines.append(ind + "UNTIL %s" % self.cond(ints))
                used += 3
            elif recs and kind < 0.49:
                rec, fields = self.pick(recs)
                lines.append(ind + "WITH %s DO" % rec)
                lines.append(ind + "BEGIN")
                lines.append(ind + "  %s := %s;" % (self.pick(fields), self.expr(ints)))
                lines.append(ind + "  %s := %s + %s" % (self.pick(fields), self.pick(fields), self.pick(ints)))
                lines.append(ind + "END")
                used += 5
            elif calls and kind < 0.62:
                name, arity, is_func = self.pick(calls)
                args = ", ".join(self.pick(ints) for _ in range(arity))
                call = "%s(%s)" % (name, args) if arity else name
                lines.append(ind + ("%s := %s" % (self.pick(ints), call) if is_func else call))
                used += 1
            elif kind < 0.66:
                self.out, saved = [], self.out
                self.comment(ind)
                lines.extend(self.out)
                self.out = saved
                used += 1
                continue  # a comment is no statement: no ";" after it
            else:
                lines.append(ind + "%s := %s" % (self.pick(ints), self.expr(ints)))
                used += 1
            lines[-1] += ";"
        # The last statement takes no ";" (a trailing comment may follow it).
        for k in range(len(lines) - 1, -1, -1):
            if lines[k].endswith(";"):
                lines[k] = lines[k][:-1]
                break
        return lines

    # --- declarations ---------------------------------------------------------------

    def routine(self, name, params, is_func, ints, calls, recs, indent, nested):
        plist = "(%s: Integer)" % ", ".join(params) if params else ""
        kind = "FUNCTION" if is_func else "PROCEDURE"
        head = "%s %s%s%s;" % (kind, name, plist, ": Integer" if is_func else "")
        self.line(indent + head)
        locals_ = self.r.sample(LOCALS, 3)
        self.line(indent + "VAR")
        self.line(indent + "  %s: Integer;" % ", ".join(locals_))
        mine = list(ints) + params + locals_
        inner_calls = list(calls)
        if nested:
            inner = "%sHelper" % name
            self.routine(inner, ["Arg"], True, mine, [], recs, indent + "  ", False)
            inner_calls.append((inner, 1, True))
        self.line(indent + "BEGIN")
        for s in self.statements(mine, inner_calls, recs, indent + "  ", self.r.randrange(6, 18)):
            self.line(s)
        if is_func:
            self.out[-1] += ";"
            self.line(indent + "  %s := %s" % (name, self.expr(mine)))
        self.line(indent + "END;")
        self.line()

    def object_type(self, tname):
        self.line("  %s = OBJECT" % tname)
        self.line("    X, Y, Width: Integer;")
        self.line("    CONSTRUCTOR Init(AX, AY: Integer);")
        self.line("    PROCEDURE Draw; VIRTUAL;")
        self.line("    FUNCTION Area: Integer; VIRTUAL;")
        self.line("    DESTRUCTOR Done; VIRTUAL;")
        self.line("  END;")

    def object_bodies(self, tname):
        self.line("CONSTRUCTOR %s.Init(AX, AY: Integer);" % tname)
        self.line("BEGIN")
        self.line("  X := AX;")
        self.line("  Y := AY;")
        self.line("  Width := AX + AY")
        self.line("END;")
        self.line()
        self.line("PROCEDURE %s.Draw;" % tname)
        self.line("BEGIN")
        self.line("  IF Width > 0 THEN X := X + 1  { move one step right }")
        self.line("END;")
        self.line()
        self.line("FUNCTION %s.Area: Integer;" % tname)
        self.line("BEGIN")
        self.line("  Area := Width * Y")
        self.line("END;")
        self.line()
        self.line("DESTRUCTOR %s.Done;" % tname)
        self.line("BEGIN")
        self.line("END;")
        self.line()

    def chunk(self, k, gints, gcalls, grecs):
        """Types, variables, an object and routines: about 100 lines. Returns new calls."""
        t = "TRec%d" % k
        o = "TShape%d" % k
        f = [self.pick(WORDS) + "%d" % k for _ in range(3)]
        f = list(dict.fromkeys(f))
        self.line("TYPE")
        self.line("  %s = RECORD" % t)
        self.line("    %s: Integer;" % ", ".join(f))
        self.line("    Tag: Char")
        self.line("  END;")
        self.line("  P%s = ^%s;" % (t, t))
        self.object_type(o)
        self.line()
        rv = "Rec%d" % k
        gv = ["%s%d" % (self.pick(WORDS), k), "G%d" % k]
        gv = list(dict.fromkeys(gv))
        self.line("VAR")
        self.line("  %s: %s;" % (rv, t))
        self.line("  %s: Integer;" % ", ".join(gv))
        self.line("  Shape%d: %s;" % (k, o))
        self.line()
        self.object_bodies(o)
        recs = grecs + [(rv, f)]
        ints = gints + gv
        calls = []
        for j in range(self.r.randrange(2, 5)):
            name = "%s%s%d" % (self.pick(VERBS), self.pick(WORDS), k * 10 + j)
            nparams = self.r.randrange(0, 3)
            params = ["A%d" % n for n in range(1, nparams + 1)]
            is_func = self.r.random() < 0.4
            if self.r.random() < 0.3:
                self.comment("")
            self.routine(name, params, is_func, ints, gcalls[-6:] + calls, recs[-3:], "", self.r.random() < 0.5)
            calls.append((name, nparams, is_func))
        return calls, (rv, f), gv


def write(path, lines):
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def big(seed, lines, out):
    g = Gen(seed)
    g.line("PROGRAM Big;")
    g.line("{ A generated program for the benchmarks: seed %d }" % seed)
    g.line("{$R-,S-}")
    g.line("USES Crt, Dos;")
    g.line("{$I BIGCONST.INC}")
    g.line("VAR")
    g.line("  Total, Index, Count: Integer;")
    g.line()
    inc = ["CONST", "  MaxItems = 100;", "  Title = 'Generated';", "  Depth = 8;"]
    write(os.path.join(out, "BIGCONST.INC"), inc)
    gints = ["Total", "Index", "Count", "MaxItems"]
    gcalls, grecs = [], []
    k = 0
    part = 0
    while len(g.out) < lines:
        if k % 400 == 399:
            # Every few hundred chunks a part of the program comes from an include file.
            part += 1
            name = "BIG%03d.INC" % part
            g.line("{$I %s}" % name)
            saved, g.out = g.out, []
            calls, rec, gv = g.chunk(k, gints[:4], gcalls, grecs[-3:])
            write(os.path.join(out, name), g.out)
            n = len(g.out)
            g.out = saved
            g.out.extend([""] * 0)
            lines -= n  # the include file's lines count toward the size
        else:
            calls, rec, gv = g.chunk(k, gints[:4] + gints[-4:], gcalls, grecs[-3:])
        gcalls = (gcalls + calls)[-12:]
        grecs = (grecs + [rec])[-6:]
        gints = (gints + gv)[-12:]
        k += 1
    g.line("BEGIN")
    g.line("  Total := 0;")
    for name, arity, is_func in gcalls[-5:]:
        call = "%s(%s)" % (name, ", ".join(["Total"] * arity)) if arity else name
        g.line("  %s;" % ("Count := " + call if is_func else call))
    g.line("  WriteLn(Title, Total)")
    g.line("END.")
    write(os.path.join(out, "BIG.PAS"), g.out)


def small_program(g, n):
    g.line("PROGRAM Prog%d;" % n)
    g.line("USES Crt;")
    g.line("VAR")
    g.line("  Total, Index, Count: Integer;")
    g.line()
    gints = ["Total", "Index", "Count"]
    gcalls, grecs = [], []
    for k in range(g.r.randrange(1, 4)):
        calls, rec, gv = g.chunk(k, gints, gcalls, grecs)
        gcalls += calls
        grecs.append(rec)
        gints += gv
    g.line("BEGIN")
    for name, arity, is_func in gcalls[-3:]:
        call = "%s(%s)" % (name, ", ".join(["Total"] * arity)) if arity else name
        g.line("  %s;" % ("Count := " + call if is_func else call))
    g.line("  WriteLn(Total)")
    g.line("END.")


def small_unit(g, n):
    g.line("UNIT Unit%d;" % n)
    g.line("INTERFACE")
    g.line("USES Dos;")
    g.line("CONST")
    g.line("  Limit%d = %d;" % (n, g.r.randrange(10, 1000)))
    g.line("TYPE")
    g.line("  TItem%d = RECORD Key, Value: Integer END;" % n)
    names = ["%s%s%d" % (g.pick(VERBS), g.pick(WORDS), n * 10 + j) for j in range(4)]
    names = list(dict.fromkeys(names))
    for name in names:
        g.line("PROCEDURE %s(A, B: Integer);" % name)
    g.line("VAR")
    g.line("  Shared%d: Integer;" % n)
    g.line()
    g.line("IMPLEMENTATION")
    g.line()
    g.line("VAR")
    g.line("  Total, Index: Integer;")
    g.line()
    for name in names:
        g.line("PROCEDURE %s(A, B: Integer);" % name)
        g.line("VAR")
        g.line("  I, J: Integer;")
        g.line("BEGIN")
        for s in g.statements(["A", "B", "I", "J", "Total", "Index", "Shared%d" % n], [], [], "  ",
                              g.r.randrange(5, 15)):
            g.line(s)
        g.line("END;")
        g.line()
    g.line("BEGIN")
    g.line("  Total := 0")
    g.line("END.")


def many(seed, files, out, dirs):
    for d in range(dirs):
        os.makedirs(os.path.join(out, "D%02d" % d), exist_ok=True)
    for n in range(files):
        g = Gen(seed * 100003 + n)
        if n % 4 == 3:
            small_unit(g, n)
            name = "U%05d.PAS" % n
        else:
            small_program(g, n)
            name = "P%05d.PAS" % n
        if dirs > 0:
            name = os.path.join("D%02d" % (n % dirs), name)
        write(os.path.join(out, name), g.out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("shape", choices=["big", "many"])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--lines", type=int, default=500000)
    ap.add_argument("--files", type=int, default=2000)
    ap.add_argument("--dirs", type=int, default=0)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    if a.shape == "big":
        big(a.seed, a.lines, a.out)
    else:
        many(a.seed, a.files, a.out, a.dirs)


if __name__ == "__main__":
    main()
