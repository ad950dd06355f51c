"""Word recall of the plain text and HTML outputs on the real-document corpus of real.py.

Usage: real_text.py <kalpora-convert> <work folder> [pdf2office-cli]

Each corpus document is cut out as real.py does and converted to TXT and HTML through the
conversion service (kalpora-convert); each output is measured as real.py measures the others: against the text in
the PDF's own content order (pdftotext -raw, mended the same way), the share of its words found in
the output in the same order.
HTML is read in its stream order, tags dropped (inline ones join their texts). With
pdf2office-cli, each output is also measured against the easy-to-edit DOCX (its words in its
order): how closely TXT and HTML follow the Word file's reading order.
"""
import html
import os
import re
import subprocess
import sys

import real

STYLE = re.compile(r"<style.*?</style>", re.S)
# Tags inside a line (a word may be split over two runs of other fonts) join their texts; any
# other tag ends a line.
INLINE_TAG = re.compile(r"</?(?:span|b|i|em|strong|sup|sub|a|u|s|small)(?:\s[^>]*)?>")
TAG = re.compile(r"<[^>]*>")


def html_text(path):
    with open(path, encoding="utf-8") as f:
        page = f.read()
    return html.unescape(TAG.sub("\n", INLINE_TAG.sub("", STYLE.sub("\n", page))))


def converted(cli, command, pdf, out):
    if os.path.exists(out):  # kalpora-convert keeps an existing output
        os.remove(out)
    subprocess.run([cli, command, "-o", out, pdf], check=True, capture_output=True)
    return out


def main():
    cli, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    entries = real.corpus()
    real.install(entries)
    office = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    if office:
        print("| document | pages | recall txt | recall html | txt in docx order | "
              "html in docx order |")
        print("|---|---|---|---|---|---|")
    else:
        print("| document | pages | recall txt | recall html |")
        print("|---|---|---|---|")
    worst = 1.0
    for name, _, path, pages, _ in entries:
        pdf = os.path.join(work, name + ".pdf")
        subprocess.run(["qpdf", "--empty", "--pages", os.path.join(real.DOCS, path), pages, "--",
                        pdf], check=True)
        source = real.tokens(real.source_text(pdf))
        base = os.path.join(work, name)
        with open(converted(cli, "txt", pdf, base + ".txt"), encoding="utf-8") as f:
            text = real.tokens(f.read())
        page = real.tokens(html_text(converted(cli, "html", pdf, base + ".html")))
        recalls = [real.recall(real.join_spaced_letters(real.mend_brackets(source, out), out),
                               out) for out in (text, page)]
        worst = min([worst] + recalls)
        if office:
            subprocess.run([office, pdf, base + ".docx", "8", "1"], check=True)
            word = real.tokens(real.docx_text(base + ".docx")[0])
            recalls += [real.recall(word, out) for out in (text, page)]
        print(f"| {name} | {real.pages_of(pdf)} | " + " | ".join(f"{r:.3f}" for r in recalls) +
              " |")
    print(f"\nlowest word recall {worst:.3f}")


if __name__ == "__main__":
    main()
