#!/usr/bin/env python3
"""Page counts of documents other programs wrote: ours against a reference.

  page-counts.py measure QDOC FOLDER... [--lo WORK] [--out FILE]
      `qdoc paginate` of every .docx/.doc/.odt/.rtf under the folders, and,
      with --lo, LibreOffice's page count of the same file (its PDF read by
      pdfinfo; the PDFs are kept in WORK, so a second run converts only what
      is new). Prints, and with --out writes, a line a file:
      "NAME REFERENCE OURS" (REFERENCE "-" when there is none), then the
      exact and within-one totals per format.
  page-counts.py check QDOC ROOT EXPECTED [EXT]
      Compares `qdoc paginate` of the files EXPECTED names (paths relative to
      ROOT; with EXT, such as ".docx", only those of that kind) with the
      counts stored there: a file whose count was the
      reference's must still be, and no file may move further from the
      reference than the stored count is. A count that comes closer is
      reported, to be stored.
  page-counts.py live QDOC ROOT EXPECTED WORK
      The same files against LibreOffice converting them now; prints where
      the stored reference counts no longer hold. Exit 77 without soffice or
      pdfinfo.
"""
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys

EXTENSIONS = (".docx", ".doc", ".odt", ".rtf")


def ours(qdoc, path):
    try:
        r = subprocess.run([qdoc, "paginate", path], capture_output=True, text=True, timeout=300)
    except subprocess.TimeoutExpired:
        return None
    if r.returncode != 0:
        return None
    m = re.search(r"^pages (\d+)", r.stdout, re.M)
    return int(m.group(1)) if m else None


def pdf_pages(pdf):
    try:
        r = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None
    m = re.search(r"^Pages:\s+(\d+)", r.stdout, re.M)
    return int(m.group(1)) if m else None


def pdf_name(path):
    return re.sub(r"[^A-Za-z0-9_.-]", "_", path.strip("/")) + ".pdf"


def reference(files, work):
    """LibreOffice's page count of each file, converting in batches (one
    start of it per file is slow); a file a batch left without a PDF goes
    again alone, and one that gives none then has no count."""
    os.makedirs(work, exist_ok=True)
    profile = "file://" + os.path.abspath(os.path.join(work, "profile"))
    tmp = os.path.join(work, "in")

    def convert(batch):
        # Copies under unique names: files in different folders share names.
        shutil.rmtree(tmp, ignore_errors=True)
        os.makedirs(tmp)
        srcs = []
        for f in batch:
            srcs.append(os.path.join(tmp, pdf_name(f)[:-4] + os.path.splitext(f)[1]))
            shutil.copyfile(f, srcs[-1])
        # In a session of its own, so that a conversion that hangs ends with
        # everything it started.
        p = subprocess.Popen(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                              "--outdir", work] + srcs, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
        try:
            p.wait(timeout=60 + 30 * len(batch))
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
        for f, src in zip(batch, srcs):
            made = os.path.join(work, os.path.splitext(os.path.basename(src))[0] + ".pdf")
            if os.path.exists(made):
                os.replace(made, os.path.join(work, pdf_name(f)))

    done = lambda f: os.path.exists(os.path.join(work, pdf_name(f)))
    todo = [f for f in files if not done(f)]
    for i in range(0, len(todo), 25):
        convert(todo[i:i + 25])
    for f in [f for f in todo if not done(f)]:
        convert([f])
        if not done(f):
            open(os.path.join(work, pdf_name(f)), "w").close()  # none: remembered as such
    shutil.rmtree(tmp, ignore_errors=True)
    return {f: pdf_pages(os.path.join(work, pdf_name(f))) for f in files}


def our_counts(qdoc, files):
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        return dict(zip(files, pool.map(lambda f: ours(qdoc, f), files)))


def summary(rows):
    by = {}
    for name, ref, got in rows:
        if ref is None or got is None:
            continue
        kind = os.path.splitext(name)[1]
        t = by.setdefault(kind, [0, 0, 0])
        t[0] += 1
        t[1] += ref == got
        t[2] += abs(ref - got) <= 1
    return "\n".join(f"# {k[1:]}: {n} files, {e} exact, {w} within one" for k, (n, e, w) in sorted(by.items()))


def measure(args):
    lo = out = None
    if "--lo" in args:
        i = args.index("--lo")
        lo = args[i + 1]
        del args[i:i + 2]
    if "--out" in args:
        i = args.index("--out")
        out = args[i + 1]
        del args[i:i + 2]
    qdoc, folders = args[0], args[1:]
    files = sorted(os.path.join(d, n) for folder in folders for d, _, names in os.walk(folder) for n in names
                   if n.lower().endswith(EXTENSIONS))
    got = our_counts(qdoc, files)
    ref = reference(files, lo) if lo else {}
    rows = [(f, ref.get(f), got[f]) for f in files]
    text = "".join(f"{f} {'-' if r is None else r} {'-' if g is None else g}\n" for f, r, g in rows)
    text += summary(rows) + "\n"
    sys.stdout.write(text)
    if out:
        with open(out, "w") as fh:
            fh.write(text)
    return 0


def read_expected(path):
    rows = []
    with open(path) as fh:
        for line in fh:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, ref, got = line.split()
            rows.append((name, None if ref == "-" else int(ref), None if got == "-" else int(got)))
    return rows


def check(args):
    qdoc, root, expected = args[:3]
    rows = read_expected(expected)
    if len(args) == 4:
        rows = [row for row in rows if row[0].lower().endswith(args[3].lower())]
    files = [os.path.join(root, n) for n, _, _ in rows if os.path.exists(os.path.join(root, n))]
    if not files:
        print("the corpus is not there")
        return 77
    got = our_counts(qdoc, files)
    failed = 0
    for name, ref, stored in rows:
        path = os.path.join(root, name)
        if path not in got:
            continue
        now = got[path]
        if now == stored:
            continue
        if ref is None or now is None or stored is None:
            print(f"FAIL {name}: {now} pages, stored {stored}")
            failed += 1
        elif abs(now - ref) > abs(stored - ref):
            print(f"FAIL {name}: {now} pages, stored {stored}, reference {ref}")
            failed += 1
        else:
            print(f"closer {name}: {now} pages, stored {stored}, reference {ref} (store the new count)")
    print(summary([(n, r, got.get(os.path.join(root, n))) for n, r, _ in rows]))
    return 1 if failed else 0


def live(args):
    qdoc, root, expected, work = args
    if not shutil.which("soffice") or not shutil.which("pdfinfo"):
        print("soffice or pdfinfo is not installed")
        return 77
    rows = read_expected(expected)
    files = [os.path.join(root, n) for n, _, _ in rows if os.path.exists(os.path.join(root, n))]
    if not files:
        print("the corpus is not there")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    ref = reference(files, work)
    got = our_counts(qdoc, files)
    failed = 0
    for name, stored_ref, _ in rows:
        path = os.path.join(root, name)
        if path in ref and ref[path] != stored_ref:
            print(f"FAIL {name}: LibreOffice gives {ref[path]} pages, stored {stored_ref}")
            failed += 1
    print(summary([(f, ref[f], got[f]) for f in files]))
    return 1 if failed else 0


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "measure" and len(args) >= 2:
        return measure(args)
    if cmd == "check" and len(args) in (3, 4):
        return check(args)
    if cmd == "live" and len(args) == 4:
        return live(args)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
