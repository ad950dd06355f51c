"""Sizes after compression: normal mode, advanced mode (quality 50) and Ghostscript's /ebook.

Each output is checked with `qpdf --check`; a missing corpus file is reported and skipped.
Prints one row per document and the medians of the savings for each group."""
import os
import statistics
import subprocess
import sys

DOC = "/usr/share/doc/texlive-doc"
# Documents whose size is mostly pictures: photographs, screenshots, scanned pages.
IMAGE_HEAVY = [
    "latex/texproposal/texproposal.pdf",
    "dvipdfmx/tug2005.pdf",
    "latex/texproposal/figures/CQUThesis-poster.pdf",
    "plain/impatient-cn/cnbook.pdf",
    "texlive/texlive-en/texlive-en.pdf",
    "texlive/texlive-zh-cn/texlive-zh-cn.pdf",
    "pdftex/samplepdftex/samplepdf.pdf",
    "latex/xtuthesis/figures/Lenna_e.pdf",
    "xelatex/exam-zh/doc/exam-zh-doc.pdf",
]
# Text, code and tables: fonts and content streams.
TEXT = [
    "latex/base/source2e.pdf",
    "latex/memoir/memman.pdf",
    "latex/hyperref/hyperref.pdf",
    "latex/lshort-chinese/lshort-zh-cn.pdf",
    "latex/ctable/ctable.pdf",
    "latex/beamer/beameruserguide.pdf",
]


def run(args):
    return subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


def checked_size(path):
    if not os.path.exists(path) or run(["qpdf", "--check", path]) not in (0, 3):
        return None
    return os.path.getsize(path)


def measure(convert, work, relative):
    source = os.path.join(DOC, relative)
    if not os.path.exists(source):
        print(f"missing: {source}", file=sys.stderr)
        return None
    stem = os.path.join(work, relative.replace("/", "_")[:-4])
    outputs = {
        "normal": stem + "-normal.pdf",
        "advanced": stem + "-advanced.pdf",
        "ebook": stem + "-ebook.pdf",
    }
    # Before: the lossless rewrite the normal mode was (object streams, recompressed Flate, the
    # smaller of it and the input kept).
    before = stem + "-lossless.pdf"
    run(["qpdf", "--object-streams=generate", "--compress-streams=y", "--recompress-flate",
         source, before])
    run([convert, "compress", "-o", outputs["normal"], source])
    run([convert, "compress", "--advanced", "--quality", "50", "-o", outputs["advanced"], source])
    run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
         "-dPDFSETTINGS=/ebook", "-sOutputFile=" + outputs["ebook"], source])
    size = os.path.getsize(source)
    row = {"name": os.path.basename(relative), "size": size}
    lossless = checked_size(before)
    row["before"] = None if lossless is None else max(0, 1 - lossless / size)
    for key, path in outputs.items():
        out = checked_size(path)
        row[key] = None if out is None else 1 - out / size
    return row


def show(title, rows):
    print(f"\n{title}\n")
    print("| document | KiB | before | normal | advanced q50 | gs /ebook |")
    print("|---|---|---|---|---|---|")
    def cell(v):
        return "invalid" if v is None else f"{100 * v:.0f}%"
    for r in rows:
        print(f"| {r['name']} | {r['size'] // 1024} | {cell(r['before'])} | {cell(r['normal'])} | "
              f"{cell(r['advanced'])} | {cell(r['ebook'])} |")
    def median(key):
        values = [r[key] for r in rows if r[key] is not None]
        return f"{100 * statistics.median(values):.0f}%" if values else "-"
    print(f"| median saving | | {median('before')} | {median('normal')} | {median('advanced')} | {median('ebook')} |")


def main():
    convert, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    for title, group in (("Image-heavy", IMAGE_HEAVY), ("Text", TEXT)):
        rows = [r for r in (measure(convert, work, d) for d in group) if r]
        show(title, rows)


if __name__ == "__main__":
    main()
