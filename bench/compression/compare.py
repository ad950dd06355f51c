"""Sizes after compression: normal mode, advanced mode (quality 50) and Ghostscript's /ebook.

The corpus is Debian's documentation, installed with apt-get when a file is missing (as root).
Each document is listed with the share of its bytes that images take (shares.py), which decides
its group: "image-heavy" means images are most of the file's bytes (50% or more), "text with
pictures" that they are a fifth to a half, "text" the rest. Each output is checked with
`qpdf --check` ("invalid" when it fails or is missing); a document that cannot be found is
reported and skipped. Prints one row per
document and the medians of the savings for each group."""
import os
import statistics
import subprocess
import sys

from shares import shares

TEX = "/usr/share/doc/texlive-doc/"
# (package, file). The image-heavy documents were found by measuring the image share of every
# PDF over 200 KiB under /usr/share/doc with the texlive documentation installed (none but
# samplepdf and Lenna_e reach 50%), then of the PDF manuals of documentation packages found with
# `apt-cache search doc` (manual, guide, pdf): a screenshot manual (FreedomBox), two manuals
# photographing lab hardware (expEYES); drawn and vector-only manuals (gretl, ngspice, gutenprint,
# auto-multiple-choice) were left out.
DOCUMENTS = [
    ("freedombox-doc-en", "/usr/share/freedombox/manual/en/freedombox-manual.pdf"),
    ("expeyes-doc-en", "/usr/share/expeyes/doc/en-eyes.pdf"),
    ("expeyes-doc-en", "/usr/share/expeyes/doc/en-eyesj.pdf"),
    ("texlive-base", TEX + "pdftex/samplepdftex/samplepdf.pdf"),
    ("texlive-lang-chinese", TEX + "latex/xtuthesis/figures/Lenna_e.pdf"),
    ("texlive-base", TEX + "dvipdfmx/tug2005.pdf"),
    ("texlive-base", TEX + "texlive/texlive-en/texlive-en.pdf"),
    ("texlive-lang-chinese", TEX + "texlive/texlive-zh-cn/texlive-zh-cn.pdf"),
    ("texlive-lang-chinese", TEX + "plain/impatient-cn/cnbook.pdf"),
    ("texlive-lang-chinese", TEX + "xelatex/exam-zh/doc/exam-zh-doc.pdf"),
    ("texlive-lang-chinese", TEX + "latex/texproposal/figures/CQUThesis-poster.pdf"),
    ("texlive-lang-chinese", TEX + "latex/texproposal/texproposal.pdf"),
    ("texlive-latex-base-doc", TEX + "latex/base/source2e.pdf"),
    ("texlive-latex-recommended-doc", TEX + "latex/memoir/memman.pdf"),
    ("texlive-latex-base-doc", TEX + "latex/hyperref/hyperref.pdf"),
    ("texlive-lang-chinese", TEX + "latex/lshort-chinese/lshort-zh-cn.pdf"),
    ("texlive-latex-recommended-doc", TEX + "latex/ctable/ctable.pdf"),
    ("texlive-latex-recommended-doc", TEX + "latex/beamer/beameruserguide.pdf"),
]
GROUPS = (("Image-heavy (images 50% of the bytes or more)", 0.5, 1.01),
          ("Text with pictures (images 20% to 50%)", 0.2, 0.5),
          ("Text (images under 20%)", 0.0, 0.2))


def run(args):
    return subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


def install(documents):
    missing = sorted({p for p, path in documents if not os.path.exists(path)})
    if missing:
        run(["apt-get", "install", "-y", "--no-install-recommends"] + missing)


def convert(args, output):
    """Runs kalpora-convert; once more when it fails (a workbench started meanwhile on the same
    machine ends every running conversion service)."""
    for _ in range(2):
        if run(args) == 0 and os.path.exists(output):
            return


def checked_size(path):
    if not os.path.exists(path) or run(["qpdf", "--check", path]) not in (0, 3):
        return None
    return os.path.getsize(path)


def measure(program, work, source):
    if not os.path.exists(source):
        print(f"missing: {source}", file=sys.stderr)
        return None
    stem = os.path.join(work, os.path.basename(source)[:-4])
    outputs = {
        "normal": stem + "-normal.pdf",
        "advanced": stem + "-advanced.pdf",
        "ebook": stem + "-ebook.pdf",
    }
    convert([program, "compress", "-o", outputs["normal"], source], outputs["normal"])
    convert([program, "compress", "--advanced", "--quality", "50", "-o", outputs["advanced"], source],
            outputs["advanced"])
    run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
         "-dPDFSETTINGS=/ebook", "-sOutputFile=" + outputs["ebook"], source])
    size, parts = shares(source)
    row = {"name": os.path.basename(source), "size": size, "images": parts["images"] / size}
    for key, path in outputs.items():
        out = checked_size(path)
        row[key] = None if out is None else 1 - out / size
    return row


def show(title, rows):
    print(f"\n{title}\n")
    print("| document | KiB | images | normal | advanced q50 | gs /ebook |")
    print("|---|---|---|---|---|---|")

    def cell(v):
        return "invalid" if v is None else f"{100 * v:.0f}%"
    for r in rows:
        print(f"| {r['name']} | {r['size'] // 1024} | {100 * r['images']:.0f}% | {cell(r['normal'])} | "
              f"{cell(r['advanced'])} | {cell(r['ebook'])} |")

    def median(key):
        values = [r[key] for r in rows if r[key] is not None]
        return f"{100 * statistics.median(values):.0f}%" if values else "-"
    print(f"| median saving | | | {median('normal')} | {median('advanced')} | {median('ebook')} |")


def main():
    program, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    install(DOCUMENTS)
    rows = [r for r in (measure(program, work, path) for _, path in DOCUMENTS) if r]
    for title, low, high in GROUPS:
        show(title, [r for r in rows if low <= r["images"] < high])


if __name__ == "__main__":
    main()
