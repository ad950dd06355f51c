#!/bin/sh
# Quality of the PDF to Word, Excel and PowerPoint conversions, from one command:
#   bench/quality/run.sh [build folder] [work folder]
# Needs LibreOffice (soffice), poppler-utils (pdfinfo), python3-docx and python3-openpyxl.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd) # the scripts change folder
work=${2:-$(mktemp -d)}
cmake --build "$build" --target pdf2office_cli >/dev/null 2>&1
# Debian's interpreter: the office readers are Debian packages.
exec /usr/bin/python3 "$here/measure.py" "$build/bin/pdf2office-cli" "$work"
