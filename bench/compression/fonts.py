"""Font subsetting in the normal compression mode, on documents that embed whole fonts.

    python3 fonts.py <kalpora-convert> <work folder>

Documents: luaharfbuzz.pdf of TeX Live (texlive-base; CID TrueType fonts under Identity-H, embedded
whole and untagged), and two documents `mutool create` writes from the GPL's text with whole fonts,
as MuPDF's writer embeds them: DejaVu (TrueType, simple fonts, WinAnsi) and URW's base 35 fonts
(OpenType with CFF outlines). `pdffonts` lists their fonts as not subset ("sub" no).

The figures before subsetting (bench/README.md) were measured on copies whose font names carried
a subset tag, which the service then left alone; it now subsets tagged fonts too. Each output is
checked: every page drawn by poppler at 50 dpi and its pdftotext text must equal the input's.
Prints one row per document."""
import json
import os
import subprocess
import sys

from shares import shares

LUAHARFBUZZ = "/usr/share/doc/texlive-doc/luatex/base/graphics/luaharfbuzz.pdf"
DEJAVU = "/usr/share/fonts/truetype/dejavu/"
URW = "/usr/share/fonts/opentype/urw-base35/"
FACES = {
    "dejavu-whole.pdf": (DEJAVU + "DejaVuSans-Bold.ttf", DEJAVU + "DejaVuSerif.ttf",
                         DEJAVU + "DejaVuSansMono.ttf"),
    "urw-otf-whole.pdf": (URW + "NimbusSans-Bold.otf", URW + "C059-Roman.otf",
                          URW + "NimbusMonoPS-Regular.otf"),
}
LINES_PER_PAGE = 56


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          **kwargs).returncode


def escaped(line):
    return line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def write_document(path, faces, work):
    """Four A4 pages of the GPL: a heading, body text, and every fifth line in monospace."""
    with open("/usr/share/common-licenses/GPL-3", encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f]
    pages = []
    for p in range(4):
        text = lines[p * LINES_PER_PAGE:(p + 1) * LINES_PER_PAGE]
        content = [f"%%MediaBox 0 0 595 842"] + [f"%%Font F{i + 1} {face}"
                                                for i, face in enumerate(faces)]
        content.append(f"BT /F1 14 Tf 56 790 Td (Page {p + 1}: GNU General Public License) Tj ET")
        for i, line in enumerate(text):
            font = "F3" if i % 5 == 4 else "F2"
            content.append(f"BT /{font} 10 Tf 56 {760 - 12 * i} Td ({escaped(line)}) Tj ET")
        page = os.path.join(work, f"{os.path.basename(path)}-page{p}.txt")
        with open(page, "w", encoding="latin-1", errors="replace") as f:
            f.write("\n".join(content) + "\n")
        pages.append(page)
    run(["mutool", "create", "-o", path] + pages)


def rename_fonts(source, copy, rename):
    """`source` with `rename` applied to every font's and font descriptor's name, written to
    `copy` (qpdf's JSON update). True when qpdf wrote it."""
    out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=none", source],
                         capture_output=True, text=True).stdout
    objects = json.loads(out)["qpdf"][1]
    changes = {}
    for key, obj in objects.items():
        value = obj.get("value")
        if not isinstance(value, dict) or value.get("/Type") not in ("/Font", "/FontDescriptor"):
            continue
        renamed = dict(value)
        for name in ("/BaseFont", "/FontName"):
            if isinstance(renamed.get(name), str):
                renamed[name] = rename(renamed[name])
        if renamed != value:
            changes[key] = {"value": renamed}
    update = copy + ".json"
    with open(update, "w") as f:
        json.dump({"qpdf": [{"jsonversion": 2, "pushedinheritedpageresources": False,
                             "calledgetallpages": False, "maxobjectid": 0}, changes]}, f)
    return run(["qpdf", source, "--update-from-json=" + update, copy]) in (0, 3)


def pages_and_text(pdf, prefix):
    run(["pdftoppm", "-r", "50", "-gray", pdf, prefix])
    pages = sorted(p for p in os.listdir(os.path.dirname(prefix))
                   if p.startswith(os.path.basename(prefix) + "-"))
    drawn = [open(os.path.join(os.path.dirname(prefix), p), "rb").read() for p in pages]
    text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True).stdout
    return drawn, text


def compress(program, source, output):
    for _ in range(2):  # a workbench started meanwhile ends every running conversion service
        if run([program, "compress", "-o", output, source]) == 0 and os.path.exists(output):
            return


def measure(program, work, source):
    stem = os.path.join(work, os.path.basename(source)[:-4])
    compress(program, source, stem + "-normal.pdf")
    run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
         "-dPDFSETTINGS=/ebook", "-sOutputFile=" + stem + "-ebook.pdf", source])
    size, parts = shares(source)
    row = {"name": os.path.basename(source), "size": size, "fonts": parts["fonts"]}
    for key in ("normal", "ebook"):
        out = f"{stem}-{key}.pdf"
        row[key] = 1 - os.path.getsize(out) / size if os.path.exists(out) else None
    row["fonts after"] = shares(stem + "-normal.pdf")[1]["fonts"]
    drawn, text = pages_and_text(source, stem + "-in")
    drawn_out, text_out = pages_and_text(stem + "-normal.pdf", stem + "-out")
    row["same"] = drawn == drawn_out and text == text_out and bool(drawn)
    return row


def main():
    program, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    documents = [LUAHARFBUZZ]
    for name, faces in FACES.items():
        documents.append(os.path.join(work, name))
        write_document(documents[-1], faces, work)
    print("| document | KiB | fonts KiB | fonts after | normal | gs /ebook | pages and text |")
    print("|---|---|---|---|---|---|---|")

    def cell(v):
        return "-" if v is None else f"{100 * v:.0f}%"
    for source in documents:
        if not os.path.exists(source):
            print(f"missing: {source}", file=sys.stderr)
            continue
        r = measure(program, work, source)
        print(f"| {r['name']} | {r['size'] // 1024} | {r['fonts'] // 1024} | "
              f"{r['fonts after'] // 1024} | {cell(r['normal'])} | "
              f"{cell(r['ebook'])} | {'same' if r['same'] else 'DIFFERENT'} |")


if __name__ == "__main__":
    main()
