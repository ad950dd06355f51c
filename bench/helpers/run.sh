#!/bin/sh
# Timings of the helper programs, from one command:
#   bench/helpers/run.sh [build folder] [work folder]
# 1. OCR: one A4 page of English and Chinese text rendered at 300 dpi, recognised by ocrtxt.exe
#    and by the tesseract command (chi_sim+eng) in the same hyperfine run.
# 2. PDF to DXF: pdf2cad.exe on the first page and on all pages of a drawing-like PDF; the
#    difference over the extra pages is the time per page without the process start.
# Needs hyperfine, LibreOffice (soffice), poppler-utils (pdftoppm), tesseract-ocr, python3.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd) # the scripts change folder
work=${2:-$(mktemp -d)}
pages=${PAGES:-20}
runs=${RUNS:-5}
mkdir -p "$work"
cmake --build "$build" --target ocrtxt pdf2cad >/dev/null
ocrtxt=$build/bin/ocrtxt.exe
pdf2cad=$build/bin/pdf2cad.exe

# The OCR page: the HTML page printed to PDF by LibreOffice Writer (with a profile of its own, so
# that an office running elsewhere is not disturbed), then rendered to a grey PNG.
if [ ! -s "$work/ocr_page-1.png" ]; then
    soffice -env:UserInstallation="file://$work/office-profile" --headless \
        --infilter="HTML (StarWriter)" --convert-to pdf:writer_pdf_Export --outdir "$work" "$here/ocr_page.html" >/dev/null
    pdftoppm -r 300 -gray -png -f 1 -l 1 -singlefile "$work/ocr_page.pdf" "$work/ocr_page-1"
fi
image=$work/ocr_page-1.png

echo "== OCR of one 300-dpi page ($(file -b "$image" | cut -d, -f2 | tr -d ' '))"
hyperfine --warmup 1 --runs "$runs" --export-markdown "$work/ocr.md" \
    -n ocrtxt.exe "'$ocrtxt' '$image' '$work/ocrtxt.txt' '$work' null 1" \
    -n "tesseract chi_sim+eng" "tesseract '$image' '$work/tesseract' -l chi_sim+eng" \
    -n "tesseract chi_sim+eng, OMP_THREAD_LIMIT=1" \
    "OMP_THREAD_LIMIT=1 tesseract '$image' '$work/tesseract1' -l chi_sim+eng"
# Both must have read the page: characters recognised, blanks left out.
printf 'characters read: ocrtxt.exe %s, tesseract %s\n' \
    "$(tr -d ' \n\t\r\f' <"$work/ocrtxt.txt" | wc -m)" \
    "$(tr -d ' \n\t\r\f' <"$work/tesseract.txt" | wc -m)"

echo "== PDF to DXF, $pages A3 drawing pages"
python3 "$here/drawing_pdf.py" "$work/drawing.pdf" "$pages"
hyperfine --warmup 1 --runs "$runs" --export-json "$work/dxf.json" \
    --export-markdown "$work/dxf.md" \
    -n "pdf2cad.exe page 1" "'$pdf2cad' '$work/drawing.pdf' '$work/one.dxf' 0 1 1" \
    -n "pdf2cad.exe pages 1-$pages" "'$pdf2cad' '$work/drawing.pdf' '$work/all.dxf' 0 1 $pages"
python3 - "$work/dxf.json" "$pages" <<'PY'
import json, sys
one, whole = (r["mean"] for r in json.load(open(sys.argv[1]))["results"])
pages = int(sys.argv[2])
print(f"per page: {whole / pages * 1000:.1f} ms with the start shared, "
      f"{(whole - one) / (pages - 1) * 1000:.1f} ms for each page after the first")
PY
ls -l "$work/all.dxf" | awk '{print "DXF of all pages:", $5, "bytes"}'
