"""Measures PDF-to-office conversions on real documents (Debian's TeX Live documentation).

Usage: real.py <pdf2office-cli> <work folder>

The corpus (real_corpus.tsv) names a package, a PDF it installs and the pages to take; the pages
are cut out with qpdf into the work folder, so the corpus stays out of the repository. Each
document is converted to easy-to-edit DOCX, keep-layout DOCX, XLSX (one sheet) and easy PPTX and
measured against the text in the PDF's own content order (pdftotext -raw, hyphenated line ends
joined):
- word recall: the share of those words found in the output in the same order;
- ligature words: of the source's words with ff, fi or fl, the share found in the output;
- tables: tables in the easy DOCX against the hand count (precision min(found, true) / found,
  recall min(found, true) / true, summed over the corpus; an upper bound, as tables are counted,
  not matched);
- pages after a LibreOffice round trip of the easy DOCX against the source's pages.
"""
import collections
import difflib
import os
import re
import subprocess
import sys
import time
import zipfile

import docx
import openpyxl

DOCS = "/usr/share/doc/texlive-doc/latex"
HERE = os.path.dirname(os.path.abspath(__file__))
TOKEN = re.compile(r"[\u2e80-\u9fff\uac00-\ud7af]|[^\u2e80-\u9fff\uac00-\ud7af\W]+")
LIGATURE = re.compile(r"ff|fi|fl")


def corpus():
    entries = []
    with open(os.path.join(HERE, "real_corpus.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, package, path, pages, tables, _ = line.rstrip("\n").split("\t")
            entries.append((name, package, path, pages, int(tables)))
    return entries


def install(entries):
    missing = sorted({p for _, p, path, *_ in entries if not os.path.exists(os.path.join(DOCS, path))})
    if missing:
        subprocess.run(["apt-get", "install", "-y", "--no-install-recommends"] + missing, check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def tokens(text):
    return TOKEN.findall(text.lower())


def source_text(pdf):
    text = subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                          text=True, check=True).stdout
    return re.sub(r"(\w)-\n(\w)", r"\1\2", text)


def recall(a, b):
    if not a:
        return 1.0
    matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
    return sum(block.size for block in matcher.get_matching_blocks()) / len(a)


def ligature_recall(a, b):
    want = collections.Counter(w for w in a if LIGATURE.search(w))
    got = collections.Counter(w for w in b if LIGATURE.search(w))
    total = sum(want.values())
    return sum((want & got).values()) / total if total else 1.0


def docx_text(path):
    document = docx.Document(path)
    texts, tables = [], 0
    for child in document.element.body.iter():
        if child.tag == docx.oxml.ns.qn("w:t") and child.text:
            texts.append(child.text)
        elif child.tag == docx.oxml.ns.qn("w:p"):
            texts.append("\n")
    for child in document.element.body.iterchildren():
        if child.tag == docx.oxml.ns.qn("w:tbl"):
            tables += 1
    return "".join(texts), tables


def xml_text(path, member_pattern):
    """Text of the matching members, one line per paragraph (or shared string)."""
    texts = []
    with zipfile.ZipFile(path) as z:
        names = sorted((n for n in z.namelist() if re.match(member_pattern, n)),
                       key=lambda n: [int(x) for x in re.findall(r"\d+", n)])
        for name in names:
            xml = z.read(name).decode("utf-8")
            for para in re.split(r"</a:p>|</si>", xml):
                texts.append("".join(re.findall(r"<(?:a:)?t(?: [^>]*)?>([^<]*)</(?:a:)?t>", para)))
    text = "\n".join(texts)
    return text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')


def xlsx_text(path):
    """Cell values row by row, sheet by sheet (shared strings are stored once, so not read raw)."""
    texts = []
    for sheet in openpyxl.load_workbook(path).worksheets:
        for row in sheet.iter_rows(values_only=True):
            texts.extend(str(v) for v in row if v is not None)
    return "\n".join(texts)


def pages_of(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"Pages:\s+(\d+)", info).group(1))


def reopened_pages(path, work):
    out = os.path.join(work, "reopened")
    os.makedirs(out, exist_ok=True)
    subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", out, path],
                   check=True, capture_output=True)
    return pages_of(os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".pdf"))


def convert(cli, pdf, out, code, easy):
    start = time.monotonic()
    subprocess.run([cli, pdf, out, str(code), easy], check=True)
    return time.monotonic() - start


def main():
    cli, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    entries = corpus()
    install(entries)
    print("| document | pages | recall docx | docx keep | xlsx | pptx | ligature words (docx) | "
          "tables found/true | pages reopened | s/page |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    found_sum = true_sum = hit_sum = 0
    worst = 1.0
    for name, _, path, pages, truth in entries:
        pdf = os.path.join(work, name + ".pdf")
        subprocess.run(["qpdf", "--empty", "--pages", os.path.join(DOCS, path), pages, "--", pdf],
                       check=True)
        source = tokens(source_text(pdf))
        count = pages_of(pdf)
        base = os.path.join(work, name)
        seconds = convert(cli, pdf, base + ".docx", 8, "1")
        text, tables = docx_text(base + ".docx")
        easy = tokens(text)
        convert(cli, pdf, base + ".k.docx", 8, "0")
        keep = tokens(docx_text(base + ".k.docx")[0])
        convert(cli, pdf, base + ".xlsx", 10, "1")
        sheet = tokens(xlsx_text(base + ".xlsx"))
        convert(cli, pdf, base + ".pptx", 12, "1")
        slides = tokens(xml_text(base + ".pptx", r"ppt/slides/slide\d+\.xml$"))
        recalls = [recall(source, out) for out in (easy, keep, sheet, slides)]
        worst = min([worst] + recalls)
        found_sum, true_sum, hit_sum = found_sum + tables, true_sum + truth, hit_sum + min(tables, truth)
        print(f"| {name} | {count} | " + " | ".join(f"{r:.3f}" for r in recalls) +
              f" | {ligature_recall(source, easy):.3f} | {tables}/{truth} | "
              f"{reopened_pages(base + '.docx', work)}/{count} | {seconds / count:.3f} |")
    precision = hit_sum / found_sum if found_sum else 1.0
    print(f"\ntables in easy DOCX: precision {precision:.2f}, recall "
          f"{hit_sum / true_sum if true_sum else 1.0:.2f} ({found_sum} found, {true_sum} true); "
          f"lowest word recall {worst:.3f}")


if __name__ == "__main__":
    main()
