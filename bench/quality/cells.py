"""Cells in place: the share of a source table's filled cells whose text the XLSX holds at the same
row and column, each table found by its first cell's text below the table before it (a merged
cell's text belongs at its top-left; empty source cells are not counted).
Numbers compare by value ("$13.65" is 13.65, ".01" is 0.01), other text by its words.

Usage as a program: cells.py <truth.json> <name> <file.xlsx> prints "right/total".
truth.json maps a document's name to its tables, each a list of rows of cell texts.
"""
import json
import re
import sys

import openpyxl

NUMBER = re.compile(r"^[-+]?[$€£¥]?\d*(?:,\d{3})*(?:\.\d+)?%?$")


def value_of(text):
    text = text.strip()
    if text and NUMBER.match(text) and re.search(r"\d", text):
        number = float(re.sub(r"[$€£¥,%+]", "", text))
        return number / 100 if text.endswith("%") else number
    return " ".join(re.findall(r"\w+|[^\w\s]", text.lower()))


def same(source, cell):
    got = "" if cell is None else cell
    if isinstance(got, (int, float)) and not isinstance(got, bool):
        want = value_of(source)
        return isinstance(want, float) and abs(want - got) < 1e-9
    return value_of(source) == value_of(str(got))


def cells_in_place(path, tables):
    """(cells in place, cells) over the tables, on the first sheet."""
    sheet = openpyxl.load_workbook(path).worksheets[0]
    right = total = below = 0
    for rows in tables:
        total += sum(1 for row in rows for text in row if text)
        hit = next((cell for row in sheet.iter_rows(min_row=below + 1) for cell in row
                    if cell.value is not None and same(rows[0][0], cell.value)), None)
        if hit is None:
            continue
        for r, row in enumerate(rows):
            for c, text in enumerate(row):
                if text:
                    right += same(text, sheet.cell(hit.row + r, hit.column + c).value)
        below = hit.row + len(rows) - 1
    return right, total


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        truth = json.load(f)
    right, total = cells_in_place(sys.argv[3], truth[sys.argv[2]])
    print(f"{right}/{total}")


if __name__ == "__main__":
    main()
