"""Font subsetting against fonts of every kind producers write: Debian's documentation PDFs that
embed TrueType or OpenType fonts, with the subset tags taken off their fonts' names so that the
service takes them for whole fonts and subsets them again.

    python3 untagged.py <kalpora-convert> <work folder>

Each document is compressed twice in the normal mode: as it is (its fonts, tagged, are left alone)
and untagged. The first 8 pages of the two outputs, drawn by poppler at 40 dpi, and their pdftotext
text must be the same: the only difference between them is the fonts (images are compressed the
same way in both). Prints one row per document and the count of documents that differ."""
import os
import re
import subprocess
import sys

from fonts import compress, run

TAG = re.compile(r"^/[A-Z]{6}\+")


def candidates():
    """PDFs under /usr/share/doc (and Debian's reference) whose first pages embed TrueType or
    OpenType fonts."""
    found = []
    for root in ("/usr/share/doc", "/usr/share/debian-reference"):
        for folder, _, files in os.walk(root):
            for name in sorted(files):
                path = os.path.join(folder, name)
                if not name.endswith(".pdf") or os.path.getsize(path) < 10240:
                    continue
                fonts = subprocess.run(["pdffonts", "-l", "10", path], capture_output=True,
                                       text=True).stdout.splitlines()[2:]
                if any(re.search(r"TrueType|\(OT\)", f) and f.split()[-5] == "yes"
                       for f in fonts):
                    found.append(path)
    return found


def untagged_copy(source, copy):
    from fonts import rename_fonts
    return rename_fonts(source, copy, lambda name: "/" + name[8:] if TAG.match(name) else name)


def drawn(pdf, prefix):
    folder = os.path.dirname(prefix)
    for f in os.listdir(folder):
        if f.startswith(os.path.basename(prefix) + "-"):
            os.remove(os.path.join(folder, f))
    run(["pdftoppm", "-r", "40", "-gray", "-f", "1", "-l", "8", pdf, prefix])
    pages = sorted(f for f in os.listdir(folder) if f.startswith(os.path.basename(prefix) + "-"))
    text = subprocess.run(["pdftotext", "-l", "8", pdf, "-"], capture_output=True).stdout
    return [open(os.path.join(folder, p), "rb").read() for p in pages], text


def main():
    program, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    differ = 0
    print("| document | KiB, tagged | KiB, untagged | pages and text |")
    print("|---|---|---|---|")
    documents = candidates()
    for source in documents:
        base = os.path.join(work, "doc")
        for suffix in (".pdf", "-tagged-out.pdf", "-untagged-out.pdf"):
            if os.path.exists(base + suffix):
                os.remove(base + suffix)
        if not untagged_copy(source, base + ".pdf"):
            print(f"| {os.path.basename(source)} | qpdf cannot rename its fonts: skipped |")
            continue
        compress(program, source, base + "-tagged-out.pdf")
        compress(program, base + ".pdf", base + "-untagged-out.pdf")
        if not os.path.exists(base + "-untagged-out.pdf"):
            print(f"| {source} | no output |")
            differ += 1
            continue
        same = drawn(base + "-tagged-out.pdf", base + "-t") == drawn(base + "-untagged-out.pdf",
                                                                    base + "-u")
        differ += 0 if same else 1
        print(f"| {os.path.basename(source)} | {os.path.getsize(base + '-tagged-out.pdf') // 1024} | "
              f"{os.path.getsize(base + '-untagged-out.pdf') // 1024} | "
              f"{'same' if same else 'DIFFERENT'} |", flush=True)
    print(f"{len(documents)} documents, {differ} drawn or read otherwise")


if __name__ == "__main__":
    main()
