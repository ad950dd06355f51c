"""Measures PDF-to-office conversions against their source documents.

Usage: measure.py <pdf2office-cli> <work folder>

Builds the corpus (corpus.py) with LibreOffice, converts every PDF to DOCX (editable), XLSX (one
sheet) and PPTX (editable), reads the outputs back with python-docx, openpyxl and the PPTX XML,
and prints word recall in reading order, paragraph counts, table cells recovered and time per
page (each conversion is one run of the command-line program, start-up included); then the time
per page of the other outputs.
"""
import difflib
import os
import re
import subprocess
import sys
import time
import zipfile

import docx
import openpyxl

import corpus

CJK = re.compile(r"[\u2e80-\u9fff\uac00-\ud7af\uff00-\uffef]")


def tokens(text):
    """Words in lower case without punctuation; every CJK character is a token of its own."""
    out = []
    for word in text.split():
        for part in re.findall(r"[\u2e80-\u9fff\uac00-\ud7af]|[^\u2e80-\u9fff\uac00-\ud7af\W]+|\d[\d,.%-]*", word.lower()):
            out.append(part)
    return out


def recall(source, output):
    """Share of the source's words found in the output in the same order (matching blocks)."""
    a, b = tokens(" ".join(source)), tokens(" ".join(output))
    if not a:
        return 1.0
    matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
    return sum(block.size for block in matcher.get_matching_blocks()) / len(a)


def norm(text):
    return " ".join(tokens(text or ""))


def cells_recovered(tables, found):
    """Share of source cells whose text sits at the same row and column of the matching table."""
    total = right = 0
    for index, rows in enumerate(tables):
        got = found[index] if index < len(found) else []
        for r, row in enumerate(rows):
            for c, text in enumerate(row):
                total += 1
                if r < len(got) and c < len(got[r]) and norm(got[r][c]) == norm(text):
                    right += 1
    return right / total if total else 1.0


def read_docx(path):
    document = docx.Document(path)
    body = document.element.body
    sequence, paragraphs, tables = [], [], []
    for child in body.iterchildren():
        if child.tag == docx.oxml.ns.qn("w:p"):
            text = docx.text.paragraph.Paragraph(child, document).text
            if text.strip():
                sequence.append(text)
                paragraphs.append(text)
        elif child.tag == docx.oxml.ns.qn("w:tbl"):
            table = docx.table.Table(child, document)
            rows = []
            for row in table.rows:
                cells = [cell.text for cell in row.cells]
                # Merged cells repeat in python-docx: keep one.
                rows.append(cells)
                sequence.extend(cells)
            tables.append(rows)
    return sequence, paragraphs, tables


def shown(cell):
    """A cell's value as Excel shows it, from its number format."""
    value, fmt = cell.value, cell.number_format or "General"
    if value is None:
        return ""
    if hasattr(value, "strftime"):
        return value.strftime("%Y-%m-%d")
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        decimals = len(fmt.split(".")[1].rstrip("%")) if "." in fmt else 0
        if fmt.endswith("%"):
            return f"{value * 100:.{decimals}f}%"
        if "#,##0" in fmt:
            return f"{value:,.{decimals}f}"
        if "." in fmt:
            return f"{value:.{decimals}f}"
        return str(int(value)) if float(value).is_integer() else str(value)
    return str(value)


def read_xlsx(path):
    book = openpyxl.load_workbook(path)
    sequence = []
    for sheet in book.worksheets:
        for row in sheet.iter_rows():
            sequence.extend(shown(cell) for cell in row if cell.value is not None)
    return sequence


def xlsx_tables(path, tables):
    """Finds each source table by its first cell, below the one before, and reads its shape."""
    sheet = openpyxl.load_workbook(path).worksheets[0]
    found, below = [], 0
    for rows in tables:
        hit = next((cell for row in sheet.iter_rows(min_row=below + 1) for cell in row
                    if cell.value is not None and norm(shown(cell)) == norm(rows[0][0])), None)
        if hit is None:
            found.append([])
            continue
        found.append([[shown(sheet.cell(hit.row + r, hit.column + c)) for c in range(len(rows[0]))]
                      for r in range(len(rows))])
        below = hit.row + len(rows) - 1
    return found


def read_pptx(path):
    texts = []
    with zipfile.ZipFile(path) as z:
        slides = sorted((n for n in z.namelist() if re.match(r"ppt/slides/slide\d+\.xml$", n)),
                        key=lambda n: int(re.findall(r"\d+", n)[0]))
        for name in slides:
            xml = z.read(name).decode("utf-8")
            for body in re.findall(r"<a:p>(.*?)</a:p>", xml):
                text = "".join(re.findall(r"<a:t>([^<]*)</a:t>", body))
                if text:
                    texts.append(text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">"))
    return texts


def pages_of(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"Pages:\s+(\d+)", info).group(1))


def convert(cli, pdf, out, code, easy="1"):
    start = time.monotonic()
    subprocess.run([cli, pdf, out, str(code), easy], check=True)
    return time.monotonic() - start


OTHER_OUTPUTS = [("docx, keep layout", ".k.docx", 8, "0"), ("pptx, keep layout", ".k.pptx", 12, "0"),
                 ("xlsx, sheet per page", ".p.xlsx", 10, "0"), ("doc", ".doc", 7, "1"),
                 ("xls", ".xls", 9, "1")]


def timings(cli, work, truths):
    """Seconds per page of the other outputs, each a fresh process (DOC and XLS start the office)."""
    print()
    print("| document | pages | " + " | ".join(name for name, *_ in OTHER_OUTPUTS) + " |")
    print("|---|---|" + "---|" * len(OTHER_OUTPUTS))
    for name in truths:
        pdf = os.path.join(work, name + ".pdf")
        pages = pages_of(pdf)
        cells = [f"{convert(cli, pdf, os.path.join(work, name + suffix), code, easy) / pages:.3f}"
                 for _, suffix, code, easy in OTHER_OUTPUTS]
        print(f"| {name} | {pages} | " + " | ".join(cells) + " |")


def build(work):
    image = os.path.join(work, "picture.png")
    with open(image, "wb") as f:
        f.write(corpus.png_image())
    truths = {}
    sources = []
    for name, make in corpus.DOCUMENTS.items():
        source = os.path.join(work, name + ".docx")
        truths[name] = make(source, image) if name == "report" else make(source)
        sources.append(source)
    subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", work] + sources,
                   check=True, capture_output=True)
    return truths


def main():
    cli, work = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(work, exist_ok=True)
    truths = build(work)
    print("| document | pages | output | word recall | paragraphs (out/source) | table cells | s/page |")
    print("|---|---|---|---|---|---|---|")
    for name, truth in truths.items():
        pdf = os.path.join(work, name + ".pdf")
        pages = pages_of(pdf)
        base = os.path.join(work, name + "-out")
        seconds = convert(cli, pdf, base + ".docx", 8)
        sequence, paragraphs, tables = read_docx(base + ".docx")
        row = (f"| {name} | {pages} | docx | {recall(truth.sequence, sequence):.3f} | "
               f"{len(paragraphs)}/{len(truth.paragraphs)} | "
               f"{cells_recovered(truth.tables, tables):.3f} | {seconds / pages:.3f} |")
        print(row)
        seconds = convert(cli, pdf, base + ".xlsx", 10)
        print(f"| {name} | {pages} | xlsx | {recall(truth.sequence, read_xlsx(base + '.xlsx')):.3f} | - | "
              f"{cells_recovered(truth.tables, xlsx_tables(base + '.xlsx', truth.tables)):.3f} | "
              f"{seconds / pages:.3f} |")
        seconds = convert(cli, pdf, base + ".pptx", 12)
        print(f"| {name} | {pages} | pptx | {recall(truth.sequence, read_pptx(base + '.pptx')):.3f} | - | - | "
              f"{seconds / pages:.3f} |")
    timings(cli, work, truths)


if __name__ == "__main__":
    main()
