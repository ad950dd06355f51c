#!/bin/sh
# The conversion service through kalpora-convert against the engines' own tools on the same files,
# side by side in one run (hyperfine). Every kalpora-convert run starts a private service, so its
# figures include the service's start. kalpora-convert never writes over a file, so every run's
# outputs are removed before the next (hyperfine --prepare); a work folder of its own is removed at
# the end.
#   bench/convertservice/run.sh [build folder] [work folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd) # the scripts change folder
if [ -n "${2:-}" ]; then
    work=$2
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
convert=$build/bin/kalpora-convert
mkdir -p "$work" && cd "$work"

python3 "$here/make_inputs.py" a.pdf 50
python3 "$here/make_inputs.py" b.pdf 50
python3 "$here/make_inputs.py" ten.pdf 10
for i in 1 2 3 4 5 6 7 8; do
    printf '<html><body><h1>Report %s</h1><p>%s</p></body></html>' "$i" \
        "$(python3 -c 'print("A paragraph of the report. " * 80)')" > "doc$i.html"
done
soffice -env:UserInstallation=file://$work/profile --headless --convert-to "docx:MS Word 2007 XML" \
    doc*.html > /dev/null 2>&1

hyperfine --warmup 1 --runs 5 --export-markdown merge.md --prepare "rm -f m1*.pdf m2.pdf" \
    -n "kalpora-convert merge" "$convert merge -o m1.pdf a.pdf b.pdf" \
    -n "qpdf --empty --pages" "qpdf --empty --pages a.pdf b.pdf -- m2.pdf"
hyperfine --warmup 1 --runs 3 --export-markdown render.md --prepare "rm -rf r1* r2" \
    -n "kalpora-convert png 300 dpi" "$convert png --dpi 300 -o r1 ten.pdf" \
    -n "pdftoppm -r 300 -png" "mkdir -p r2 && pdftoppm -r 300 -png ten.pdf r2/p"
hyperfine --warmup 1 --runs 5 --export-markdown text.md --prepare "rm -f t1*.txt t2.txt" \
    -n "kalpora-convert txt" "$convert txt -o t1.txt a.pdf" \
    -n "pdftotext" "pdftotext a.pdf t2.txt"
# A request to a running service: twenty files in one run against one file in one run gives the
# cost of nineteen requests without the service's start; pdftotext does the same twenty alone.
mkdir -p warm1 warm20 warm_tool
for i in $(seq -w 1 20); do cp a.pdf "many$i.pdf"; done
hyperfine --warmup 1 --runs 5 --export-markdown warm.md \
    --prepare "rm -rf warm1 warm20 warm_tool && mkdir warm1 warm20 warm_tool" \
    -n "kalpora-convert txt, 1 file" "$convert txt --workers 1 -o warm1/a.txt a.pdf" \
    -n "kalpora-convert txt, 20 files" "$convert txt --workers 1 -o warm20 many*.pdf" \
    -n "pdftotext, 20 files" "for f in many*.pdf; do pdftotext \$f warm_tool/\$f.txt; done"
# Word to PDF: one kalpora-convert run for eight documents (its worker's office is warm after the
# first) against eight cold soffice runs, each with a fresh profile.
mkdir -p office1 office2
docs="doc1.docx doc2.docx doc3.docx doc4.docx doc5.docx doc6.docx doc7.docx doc8.docx"
hyperfine --runs 3 --export-markdown office.md \
    --prepare "rm -rf office1 office2 && mkdir office1 office2" \
    -n "kalpora-convert office, 8 documents" "$convert office --workers 1 -o office1 $docs" \
    -n "cold soffice, 8 documents" "for d in $docs; do rm -rf cold; soffice -env:UserInstallation=file://$work/cold --headless --convert-to pdf --outdir office2 \$d > /dev/null 2>&1; done"
cat merge.md render.md text.md warm.md office.md
