#!/bin/sh
# Quality of the PDF to Word, Excel and PowerPoint conversions on real documents:
#   bench/quality/real.sh [build folder] [work folder]
# Installs the documentation packages it takes its pages from (apt-get, as root), and needs
# LibreOffice (soffice), poppler-utils, qpdf and python3-docx.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=${2:-$(mktemp -d)}
exec /usr/bin/python3 "$here/real.py" "$build/bin/pdf2office-cli" "$work"
