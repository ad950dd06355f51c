"""Measures PDF-to-office conversions on real documents (Debian's TeX Live documentation).

Usage: real.py <pdf2office-cli> <work folder>

The corpus (real_corpus.tsv) names a package, a PDF it installs and the pages to take; the pages
are cut out with qpdf into the work folder, so the corpus stays out of the repository. Each
document is converted to easy-to-edit DOCX, keep-layout DOCX, XLSX (one sheet) and easy PPTX and
measured against the text in the PDF's own content order (pdftotext -raw, hyphenated line ends
joined; where pdftotext is plainly wrong the reference is mended: the LaTeX logo (`LOGO`) and TeX's
angle brackets (`mend_brackets`), letter-spaced words (`join_spaced_letters`). The easy DOCX and
the XLSX keep running heads, running feet and page numbers out of their body by design, so those
lines are not looked for there (`furniture_free_text`; the count is printed); words the easy DOCX
shows in its running heads and feet or its footnotes count as found and are not looked for in its
body's order, see `split_apart`):
- word recall: the share of those words found in the output in the same order;
- ligature words: of the source's words with ff, fi or fl, the share found in the output;
- tables: tables in the easy DOCX against the hand count (precision min(found, true) / found,
  recall min(found, true) / true, summed over the corpus; an upper bound, as tables are counted,
  not matched);
- pages after a LibreOffice round trip of the easy DOCX against the source's pages.
- XLSX cells in place: of the tables typed out in real_cells.json, the filled cells found at
  their row and column of the one-sheet XLSX (cells.py).
The source words each output misses (runs of them, with what the output has in their place) go to
<work>/<document>.<output>.misses.tsv, longest run first.
"""
import collections
import difflib
import json
import os
import re
import subprocess
import sys
import time
import zipfile

import docx
import openpyxl

import cells

DOCS = "/usr/share/doc/texlive-doc/latex"
HERE = os.path.dirname(os.path.abspath(__file__))
TOKEN = re.compile(r"[\u2e80-\u9fff\uac00-\ud7af]|[^\u2e80-\u9fff\uac00-\ud7af\W]+")
LIGATURE = re.compile(r"ff|fi|fl")
# The LaTeX logo sets a small raised "A" and a lowered "E": pdftotext reads it as "L", "A", "TEX",
# often on three lines, where every reader of the page sees one word. Both texts get the logo as
# one word, so the converter is not counted wrong for reading it whole.
LOGO = re.compile(r"L\s*A\s*T\s*E\s*X")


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


def mend_brackets(source, output):
    """TeX's math symbol font has no Unicode map and sets the angle brackets at the codes of "h"
    and "i": pdftotext reads "<wd>" as "hwdi". A source word h...i that the output lacks, where the
    output has the word inside, is taken as that word in brackets."""
    have = set(output)
    return [w[1:-1] if len(w) > 2 and w[0] == "h" and w[-1] == "i" and w not in have and
            w[1:-1] in have else w for w in source]


def join_spaced_letters(source, output):
    """Letter-spaced words (listings sets code in a proportional font on a grid of fixed columns):
    pdftotext reads each letter as a word. A run of three or more single letters that the output
    holds as one word is taken as that word."""
    have = set(output)
    out, i = [], 0
    while i < len(source):
        j = i
        while j < len(source) and len(source[j]) == 1 and source[j].isalpha():
            j += 1
        if j - i >= 3 and "".join(source[i:j]) in have:
            out.append("".join(source[i:j]))
            i = j
        else:
            out.append(source[i])
            i += 1
    return out


# Where letters meet digits: a raised note mark is read against its word or apart from it by
# how close it is set ("1By", "package1"), which says nothing of the text, so both texts are cut
# there alike.
LETTERS_DIGITS = re.compile(r"(?<=[^\W\d])(?=\d)|(?<=\d)(?=[^\W\d])")


def tokens(text):
    """Lower-case words, cut where letters meet digits; a word hyphenated at a line's end (which
    keep-layout output keeps as the source does) is joined as in the source."""
    text = re.sub(r"(\w)-\n(\w)", r"\1\2", text)
    return TOKEN.findall(LETTERS_DIGITS.sub(" ", LOGO.sub("LATEX", text).lower()))


def source_text(pdf):
    return subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                          text=True, check=True).stdout


def page_texts(pdf):
    """The PDF's text page by page, in content order."""
    return source_text(pdf).split("\f")


def edge_lines(page):
    lines = [line for line in page.split("\n") if line.strip()]
    return [(0, lines[0]), (1, lines[-1])] if lines else []


def edge_key(line):
    return re.sub(r"[\d\W_]+", "", line.lower())


def furniture_free_text(pdf, whole_pdf):
    """The text of pdf without its running heads and feet, and how many words those held.
    A page's first or last line that holds a number is taken as furniture when, numbers aside, it
    is nothing (a page number), or it stands first (last) on other pages of the whole document with
    other numbers (a running head with its page number), or on a quarter of its pages (a fixed
    foot). Titles and navigation bars, and a slide's last line repeated on its overlays, stay
    counted."""
    pages = page_texts(whole_pdf)
    numbers = collections.defaultdict(list)  # (end, key): the numbers of each page it stands on
    for page in pages:
        for end, line in edge_lines(page):
            numbers[(end, edge_key(line))].append(tuple(re.findall(r"\d+", line)))

    def is_furniture(end, line):
        seen = numbers[(end, edge_key(line))]
        return bool(re.search(r"\d", line)) and (
            not edge_key(line) or len(set(seen)) >= 2 or len(seen) >= max(3, len(pages) / 4))

    kept, dropped = [], 0
    for page in page_texts(pdf):
        furniture = {line for end, line in edge_lines(page) if is_furniture(end, line)}
        lines = page.split("\n")
        dropped += sum(len(tokens(line)) for line in lines if line in furniture)
        kept.append("\n".join(line for line in lines if line not in furniture))
    return "\f".join(kept), dropped


def recall(a, b):
    if not a:
        return 1.0
    matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
    return sum(block.size for block in matcher.get_matching_blocks()) / len(a)


def misses(a, b):
    """The runs of source words not matched in order, with the output's words in their place."""
    matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
    runs = []
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        if tag in ("delete", "replace"):
            runs.append((" ".join(a[i1:i2]), " ".join(b[j1:j2])))
    return runs


def write_misses(path, a, b):
    """Writes the missed runs, longest first: where the remaining misses come from."""
    runs = sorted(misses(a, b), key=lambda r: -len(r[0].split()))
    with open(path, "w", encoding="utf-8") as f:
        for source, output in runs:
            f.write(f"{len(source.split())}\t{source[:200]}\t-> {output[:200]}\n")


def ligature_recall(a, b):
    want = collections.Counter(w for w in a if LIGATURE.search(w))
    got = collections.Counter(w for w in b if LIGATURE.search(w))
    total = sum(want.values())
    return sum((want & got).values()) / total if total else 1.0


W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def part_paragraphs(z, name):
    """Texts of the paragraphs of a part of a Word package, by footnote id for footnotes."""
    root = docx.oxml.parse_xml(z.read(name))
    if root.tag == W + "footnotes":
        return {note.get(W + "id"): " ".join("".join(t.text or "" for t in p.iter(W + "t"))
                                             for p in note.iter(W + "p"))
                for note in root.iter(W + "footnote")}
    return ["".join(t.text or "" for t in p.iter(W + "t")) for p in root.iter(W + "p")]


def roman(n):
    out = ""
    for value, letters in ((1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"),
                           (90, "xc"), (50, "l"), (40, "xl"), (10, "x"), (9, "ix"), (5, "v"),
                           (4, "iv"), (1, "i")):
        while n >= value:
            out, n = out + letters, n - value
    return out


def number_text(n, fmt):
    if fmt == "lowerLetter":
        return chr(ord("a") + (n - 1) % 26)
    if fmt == "upperLetter":
        return chr(ord("A") + (n - 1) % 26)
    if fmt in ("lowerRoman", "upperRoman"):
        return roman(n) if fmt == "lowerRoman" else roman(n).upper()
    return str(n)


class ListNumbers:
    """The labels Word shows before numbered paragraphs (numbering.xml: a counter for each list
    and level, deeper levels restarting when a level above goes on), as a reader of the page
    sees them."""

    def __init__(self, z):
        self.levels, self.lists, self.counts = {}, {}, {}
        if "word/numbering.xml" not in z.namelist():
            return
        root = docx.oxml.parse_xml(z.read("word/numbering.xml"))
        for abstract in root.iter(W + "abstractNum"):
            for lvl in abstract.iter(W + "lvl"):
                start, fmt, text = lvl.find(W + "start"), lvl.find(W + "numFmt"), lvl.find(W + "lvlText")
                self.levels[(abstract.get(W + "abstractNumId"), lvl.get(W + "ilvl"))] = (
                    int(start.get(W + "val")) if start is not None else 1,
                    fmt.get(W + "val") if fmt is not None else "decimal",
                    text.get(W + "val") if text is not None else "")
        for num in root.iter(W + "num"):
            starts = {o.get(W + "ilvl"): int(o.find(W + "startOverride").get(W + "val"))
                      for o in num.iter(W + "lvlOverride") if o.find(W + "startOverride") is not None}
            self.lists[num.get(W + "numId")] = (num.find(W + "abstractNumId").get(W + "val"), starts)

    def label(self, paragraph):
        num_pr = paragraph.find(W + "pPr/" + W + "numPr")
        if num_pr is None or num_pr.find(W + "numId") is None:
            return ""
        num_id = num_pr.find(W + "numId").get(W + "val")
        level = num_pr.find(W + "ilvl").get(W + "val") if num_pr.find(W + "ilvl") is not None else "0"
        if num_id not in self.lists:
            return ""
        abstract, starts = self.lists[num_id]
        counts = self.counts.setdefault(num_id, {})
        for deeper in [k for k in counts if int(k) > int(level)]:
            del counts[deeper]
        start = starts.get(level, self.levels.get((abstract, level), (1, "", ""))[0])
        counts[level] = counts.get(level, start - 1) + 1
        _, fmt, text = self.levels.get((abstract, level), (1, "decimal", "%1."))
        if fmt == "bullet":
            return text + " "
        for k in range(9):
            if f"%{k + 1}" in text:
                shown = self.levels.get((abstract, str(k)), (1, "decimal", ""))[1]
                text = text.replace(f"%{k + 1}", number_text(counts.get(str(k), 1), shown))
        return text + " "


def docx_text(path):
    """The body's text (tabs and line breaks as blanks, list labels and footnote marks as Word
    shows them), its tables, and apart from them the texts of its running heads and feet and of
    its footnotes, which Word shows in their own places."""
    document = docx.Document(path)
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        apart = [t for n in names if re.match(r"word/(header|footer)\d*\.xml$", n)
                 for t in part_paragraphs(z, n)]
        footnotes = (part_paragraphs(z, "word/footnotes.xml")
                     if "word/footnotes.xml" in names else {})
        numbers = ListNumbers(z)
    texts, tables, notes = [], 0, 0
    for child in document.element.body.iter():
        if child.tag == W + "t" and child.text:
            texts.append(child.text)
        elif child.tag in (W + "tab", W + "br", W + "cr"):
            texts.append(" ")
        elif child.tag == W + "footnoteReference":
            notes += 1  # Word numbers the notes in the order they are referred to
            texts.append(str(notes))
            if child.get(W + "id") in footnotes:  # the note shows its number first
                apart.append(f"{notes} {footnotes.pop(child.get(W + 'id'))}")
        elif child.tag == W + "p":
            texts.append("\n" + numbers.label(child))
    for child in document.element.body.iterchildren():
        if child.tag == W + "tbl":
            tables += 1
    return "".join(texts), tables, apart + list(footnotes.values())


def split_apart(source, apart):
    """The source's words without those the Word file shows apart from its body (running heads and
    feet on every page, footnotes at their page's foot or the document's end), and how many were
    taken out. A run of at least three source words found as it stands in such a text counts as
    shown; the rest of a head or note the Word file lost or garbled still counts as missed."""
    shown = [tuple(tokens(t)) for t in apart]
    starts = collections.defaultdict(list)  # word: (run, position) where it stands
    for run in shown:
        for at, word in enumerate(run):
            starts[word].append((run, at))

    def shown_length(i):
        best = 0
        for run, at in starts.get(source[i], ()):
            k = 0
            while i + k < len(source) and at + k < len(run) and source[i + k] == run[at + k]:
                k += 1
            best = max(best, k)
        return best if best >= 3 else 0

    out, i = [], 0
    while i < len(source):
        k = shown_length(i)
        if k:
            i += k
        else:
            out.append(source[i])
            i += 1
    return out, len(source) - len(out)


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
    furniture_words = []
    worst = 1.0
    for name, _, path, pages, truth in entries:
        pdf = os.path.join(work, name + ".pdf")
        subprocess.run(["qpdf", "--empty", "--pages", os.path.join(DOCS, path), pages, "--", pdf],
                       check=True)
        source = tokens(source_text(pdf))
        body_text, furniture = furniture_free_text(pdf, os.path.join(DOCS, path))
        body = tokens(body_text)
        furniture_words.append(f"{name} {furniture}/{len(source)}")
        count = pages_of(pdf)
        base = os.path.join(work, name)
        seconds = convert(cli, pdf, base + ".docx", 8, "1")
        text, tables, apart = docx_text(base + ".docx")
        easy = tokens(text)
        easy_source, shown_apart = split_apart(body, apart)
        convert(cli, pdf, base + ".k.docx", 8, "0")
        keep = tokens(docx_text(base + ".k.docx")[0])
        convert(cli, pdf, base + ".xlsx", 10, "1")
        sheet = tokens(xlsx_text(base + ".xlsx"))
        convert(cli, pdf, base + ".pptx", 12, "1")
        slides = tokens(xml_text(base + ".pptx", r"ppt/slides/slide\d+\.xml$"))
        outputs = {"docx": (easy_source, easy), "keep": (source, keep), "xlsx": (body, sheet),
                   "pptx": (source, slides)}
        outputs = {k: (join_spaced_letters(mend_brackets(a, b), b), b)
                   for k, (a, b) in outputs.items()}
        recalls = [recall(a, b) for a, b in outputs.values()]
        # The words shown apart count as found: Word shows them, in places of their own.
        recalls[0] = (recalls[0] * len(easy_source) + shown_apart) / len(body) if body else 1.0
        for kind, (a, b) in outputs.items():
            write_misses(f"{base}.{kind}.misses.tsv", a, b)
        worst = min([worst] + recalls)
        found_sum, true_sum, hit_sum = found_sum + tables, true_sum + truth, hit_sum + min(tables, truth)
        print(f"| {name} | {count} | " + " | ".join(f"{r:.3f}" for r in recalls) +
              f" | {ligature_recall(*outputs['docx']):.3f} | {tables}/{truth} | "
              f"{reopened_pages(base + '.docx', work)}/{count} | {seconds / count:.3f} |")
    precision = hit_sum / found_sum if found_sum else 1.0
    print(f"\ntables in easy DOCX: precision {precision:.2f}, recall "
          f"{hit_sum / true_sum if true_sum else 1.0:.2f} ({found_sum} found, {true_sum} true); "
          f"lowest word recall {worst:.3f}")
    print("running heads and feet, not looked for in easy DOCX and XLSX (words of all): " +
          ", ".join(furniture_words))
    with open(os.path.join(HERE, "real_cells.json"), encoding="utf-8") as f:
        placed = [(name, cells.cells_in_place(os.path.join(work, name + ".xlsx"), tables))
                  for name, tables in json.load(f).items()]
    print("XLSX cells in place: " + ", ".join(f"{name} {r}/{t}" for name, (r, t) in placed))


if __name__ == "__main__":
    main()
