"""Test documents for the PDF-to-office quality measurements.

Each document is written with python-docx, printed to PDF by LibreOffice, and described by what
a perfect conversion would give back: the words in reading order, the body paragraphs and the
table cells.
"""
import random
import struct
import zlib

import docx
from docx.enum.section import WD_SECTION
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Cm, Pt

WORDS = ("report market office figure region quarter growth customer product service design "
         "network effort budget schedule quality measure station harbour mountain river "
         "village summer winter efficient official difficult flowing reflection affluent "
         "shuffle profile scaffold fjord waffle baffle fifty").split()
CHINESE = ("本季度各地区的销售额均有增长，新开设的门店按计划投入运营。"
           "我们继续改进产品质量，并加强客户服务与技术支持。"
           "明年的预算将重点用于研发、人员培训和市场推广。"
           "北方地区的增长最为显著，南方地区保持稳定。")


class Truth:
    """What the converter should recover from one document."""

    def __init__(self):
        self.sequence = []    # texts in reading order (paragraphs and table cells)
        self.paragraphs = []  # body paragraph texts (not in tables)
        self.tables = []      # list of rows of cell texts


def sentence(rng, words):
    text = " ".join(rng.choice(WORDS) for _ in range(words))
    return text[0].upper() + text[1:] + "."


def paragraph_text(rng, sentences=4):
    return " ".join(sentence(rng, rng.randint(8, 16)) for _ in range(sentences))


def chinese_text(rng):
    parts = [CHINESE[i:i + 30] for i in range(0, len(CHINESE), 30)]
    return "".join(rng.sample(parts, len(parts))) * 2


def png_image(width=120, height=60):
    """A small gradient as PNG bytes, written without an imaging library."""
    rows = b"".join(
        b"\x00" + b"".join(bytes(((x * 2) % 256, (y * 4) % 256, 160)) for x in range(width))
        for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Writer:
    def __init__(self):
        self.doc = docx.Document()
        self.truth = Truth()
        style = self.doc.styles["Normal"]
        style.font.name = "Liberation Serif"
        style.font.size = Pt(11)
        style.element.rPr.rFonts.set(qn("w:eastAsia"), "Noto Serif CJK SC")

    def heading(self, text, level):
        self.doc.add_heading(text, level)
        self.truth.sequence.append(text)
        self.truth.paragraphs.append(text)

    def para(self, text, style=None):
        self.doc.add_paragraph(text, style=style)
        self.truth.sequence.append(text)
        self.truth.paragraphs.append(text)

    def table(self, rows, ruled):
        table = self.doc.add_table(rows=len(rows), cols=len(rows[0]))
        if ruled:
            table.style = "Table Grid"
        for r, row in enumerate(rows):
            for c, text in enumerate(row):
                table.cell(r, c).text = text
                self.truth.sequence.append(text)
        self.truth.tables.append(rows)
        self.doc.add_paragraph()

    def image(self, path):
        self.doc.add_picture(path, width=Cm(6))

    def two_columns(self):
        section = self.doc.add_section(WD_SECTION.CONTINUOUS)
        cols = OxmlElement("w:cols")
        cols.set(qn("w:num"), "2")
        cols.set(qn("w:space"), "567")
        section._sectPr.append(cols)

    def save(self, path):
        self.doc.save(path)


def money_table(rng, ruled):
    rows = [["Region", "Sales", "Share", "Date"]]
    for name in ["North", "South", "East", "West", "Centre"]:
        rows.append([name, f"{rng.randint(1000, 99999):,}.{rng.randint(10, 99)}",
                     f"{rng.randint(1, 99)}%", f"2024-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"])
    if not ruled:
        rows = [row[:3] for row in rows]
    return rows


def report(path, image_path):
    rng = random.Random(1)
    w = Writer()
    w.heading("Annual report of the office", 1)
    for _ in range(3):
        w.para(paragraph_text(rng))
    w.heading("Highlights", 2)
    for _ in range(4):
        w.para(sentence(rng, 7), style="List Bullet")
    w.para(paragraph_text(rng, 2))
    w.table(money_table(rng, True), ruled=True)
    w.para(paragraph_text(rng, 3))
    w.image(image_path)
    w.heading("Figures without rules", 2)
    w.table(money_table(rng, False), ruled=False)
    w.heading("中文摘要", 2)
    for _ in range(2):
        w.para(chinese_text(rng))
    w.save(path)
    return w.truth


def columns(path):
    rng = random.Random(2)
    w = Writer()
    w.heading("A page in two columns", 1)
    w.para(paragraph_text(rng, 2))
    w.two_columns()
    for _ in range(10):
        w.para(paragraph_text(rng, 3))
    w.save(path)
    return w.truth


def long_text(path):
    rng = random.Random(3)
    w = Writer()
    for chapter in range(1, 6):
        w.heading(f"Chapter {chapter}", 1)
        for _ in range(12):
            w.para(paragraph_text(rng, 5))
        w.para(chinese_text(rng))
    w.save(path)
    return w.truth


DOCUMENTS = {"report": report, "columns": columns, "long": long_text}
