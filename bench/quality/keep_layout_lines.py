"""Lines of the source that wrap when keep-layout Word files are opened in LibreOffice.

Usage: keep_layout_lines.py <pdf2office-cli> <work folder> [name=pdf ...]

Without PDFs it takes the pages of real_corpus.tsv (as real.py does). Each PDF is converted to
keep-layout DOCX, the DOCX back to PDF with soffice, and the words of both PDFs (pdftotext
-bbox-layout) are matched page by page in order. A source line wraps when its matched words lie on
more than one line in the reopened PDF: their tops differ by more than half the line's height.
"""
import difflib
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
DOCS = "/usr/share/doc/texlive-doc/latex"
NS = "{http://www.w3.org/1999/xhtml}"


def corpus():
    """(name, file under DOCS, pages) of real_corpus.tsv, whose packages real.py installs."""
    entries = []
    with open(os.path.join(HERE, "real_corpus.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, _, path, pages = line.split("\t")[:4]
                entries.append((name, path, pages))
    return entries


def pages_of_words(pdf):
    """Per page, a list of (text, line id, top, height) in pdftotext's order."""
    xml = subprocess.run(["pdftotext", "-bbox-layout", "-enc", "UTF-8", pdf, "-"],
                         capture_output=True, text=True, check=True).stdout
    xml = re.sub(r"[\x00-\x08\x0b\x0c\x0e-\x1f]", "", re.sub(r"<!DOCTYPE[^>]*>", "", xml))
    root = ET.fromstring(xml)
    pages, line_id = [], 0
    for page in root.iter(NS + "page"):
        words = []
        for line in page.iter(NS + "line"):
            line_id += 1
            for w in line.iter(NS + "word"):
                top, bottom = float(w.get("yMin")), float(w.get("yMax"))
                words.append((w.text or "", line_id, top, bottom - top))
        pages.append(words)
    return pages


def wrapped_lines(source_pdf, reopened_pdf):
    """(source lines, source lines that wrap, example texts)."""
    source, reopened = pages_of_words(source_pdf), pages_of_words(reopened_pdf)
    lines = wrapped = 0
    examples = []
    for number, words in enumerate(source):
        lines += len({w[1] for w in words})
        if number >= len(reopened):
            continue
        other = reopened[number]
        matcher = difflib.SequenceMatcher(None, [w[0] for w in words], [w[0] for w in other],
                                          autojunk=False)
        tops = {}
        for block in matcher.get_matching_blocks():
            for k in range(block.size):
                a, b = words[block.a + k], other[block.b + k]
                tops.setdefault(a[1], []).append((b[2], b[3], a[0]))
        for placed in tops.values():
            height = max(h for _, h, _ in placed)
            if max(t for t, _, _ in placed) - min(t for t, _, _ in placed) > height / 2:
                wrapped += 1
                if len(examples) < 8:
                    examples.append(f"p{number + 1}: " + " ".join(t for _, _, t in placed)[:70])
    return lines, wrapped, examples


def main():
    cli, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    if len(sys.argv) > 3:
        docs = [tuple(arg.split("=", 1)) for arg in sys.argv[3:]]
    else:
        docs = []
        for name, path, pages in corpus():
            pdf = os.path.join(work, name + ".pdf")
            subprocess.run(["qpdf", "--empty", "--pages", os.path.join(DOCS, path), pages, "--",
                            pdf], check=True)
            docs.append((name, pdf))
    out = os.path.join(work, "reopened")
    print("| document | source lines | lines that wrap |")
    print("|---|---|---|")
    total_lines = total_wrapped = 0
    for name, pdf in docs:
        target = os.path.join(work, name + ".k.docx")
        subprocess.run([cli, pdf, target, "8", "0"], check=True)
        subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", out, target],
                       check=True, capture_output=True)
        lines, wrapped, examples = wrapped_lines(pdf, os.path.join(out, name + ".k.pdf"))
        total_lines, total_wrapped = total_lines + lines, total_wrapped + wrapped
        print(f"| {name} | {lines} | {wrapped} |")
        for e in examples:
            print(f"  {e}", file=sys.stderr)
    print(f"| all | {total_lines} | {total_wrapped} |")


if __name__ == "__main__":
    main()
