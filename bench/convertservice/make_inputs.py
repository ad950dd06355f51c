#!/usr/bin/env python3
"""Inputs of the conversion service benchmarks: text PDFs of a given page count (Helvetica lines,
no images) and small Word documents made from HTML by LibreOffice (run.sh does that part)."""
import sys


def write_pdf(path, pages):
    objs = ["<< /Type /Catalog /Pages 2 0 R >>"]
    kids = " ".join(f"{3 + 2 * i} 0 R" for i in range(pages))
    objs.append(f"<< /Type /Pages /Kids [{kids}] /Count {pages} >>")
    font = 3 + 2 * pages
    for i in range(pages):
        objs.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                    f"/Resources << /Font << /F1 {font} 0 R >> >> /Contents {4 + 2 * i} 0 R >>")
        lines = "".join(f"BT /F1 11 Tf 60 {780 - 14 * k} Td (Page {i + 1} line {k + 1}: the quick "
                        f"brown fox jumps over the lazy dog) Tj ET\n" for k in range(50))
        objs.append(f"<< /Length {len(lines)} >>\nstream\n{lines}endstream")
    objs.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    out = "%PDF-1.4\n"
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        out += f"{i + 1} 0 obj\n{o}\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objs) + 1}\n0000000000 65535 f \n"
    out += "".join(f"{o:010d} 00000 n \n" for o in offsets)
    out += f"trailer\n<< /Size {len(objs) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n"
    with open(path, "w") as f:
        f.write(out)


if __name__ == "__main__":
    write_pdf(sys.argv[1], int(sys.argv[2]))
