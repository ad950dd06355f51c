"""Writes a drawing-like PDF for the PDF to DXF timings: A3 landscape pages of a frame, a grid,
line work, circles of Bezier arcs, rectangles and dimension-style text labels.

    drawing_pdf.py <output.pdf> <pages>
"""
import random
import sys

K = 0.5523  # Bezier handle length of a quarter circle


def circle(x, y, r):
    k = K * r
    return (f"{x + r:.2f} {y:.2f} m "
            f"{x + r:.2f} {y + k:.2f} {x + k:.2f} {y + r:.2f} {x:.2f} {y + r:.2f} c "
            f"{x - k:.2f} {y + r:.2f} {x - r:.2f} {y + k:.2f} {x - r:.2f} {y:.2f} c "
            f"{x - r:.2f} {y - k:.2f} {x - k:.2f} {y - r:.2f} {x:.2f} {y - r:.2f} c "
            f"{x + k:.2f} {y - r:.2f} {x + r:.2f} {y - k:.2f} {x + r:.2f} {y:.2f} c S\n")


def page_content(number):
    rnd = random.Random(number)
    w, h = 1191, 842
    out = ["0.3 w 0 0 0 RG\n", f"20 20 {w - 40} {h - 40} re S\n", "0.1 w 0.6 0.6 0.6 RG\n"]
    for x in range(40, w - 20, 30):
        out.append(f"{x} 20 m {x} {h - 20} l S\n")
    for y in range(40, h - 20, 30):
        out.append(f"20 {y} m {w - 20} {y} l S\n")
    out.append("0.5 w 0 0 0.8 RG\n")
    for _ in range(300):
        out.append(f"{rnd.uniform(30, w - 30):.2f} {rnd.uniform(30, h - 30):.2f} m "
                   f"{rnd.uniform(30, w - 30):.2f} {rnd.uniform(30, h - 30):.2f} l S\n")
    out.append("0.8 0 0 RG\n")
    for _ in range(60):
        out.append(circle(rnd.uniform(80, w - 80), rnd.uniform(80, h - 80), rnd.uniform(5, 60)))
    out.append("0 0.5 0 RG\n")
    for _ in range(40):
        out.append(f"{rnd.uniform(30, w - 200):.2f} {rnd.uniform(30, h - 150):.2f} "
                   f"{rnd.uniform(10, 170):.2f} {rnd.uniform(10, 120):.2f} re S\n")
    out.append("0 0 0 rg\n")
    for i in range(80):
        out.append(f"BT /F1 8 Tf {rnd.uniform(30, w - 120):.2f} {rnd.uniform(30, h - 30):.2f} Td "
                   f"(D{number}-{i} = {rnd.uniform(1, 999):.1f} mm) Tj ET\n")
    out.append(f"BT /F1 14 Tf 900 40 Td (SHEET {number} OF DRAWING K-100) Tj ET\n")
    return "".join(out).encode("ascii")


def write_pdf(path, pages):
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", None,
               b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"]
    kids = []
    for n in range(1, pages + 1):
        content = page_content(n)
        objects.append(b"<</Length %d>>\nstream\n" % len(content) + content + b"\nendstream")
        objects.append(b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 1191 842]"
                       b"/Resources<</Font<</F1 3 0 R>>>>/Contents %d 0 R>>" % (len(objects)))
        kids.append(len(objects))
    objects[1] = (b"<</Type/Pages/Count %d/Kids[" % pages +
                  b" ".join(b"%d 0 R" % k for k in kids) + b"]>>")
    data = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, body in enumerate(objects, start=1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        data += b"%010d 00000 n \n" % offset
    data += (b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n"
             % (len(objects) + 1, xref))
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    write_pdf(sys.argv[1], int(sys.argv[2]))
