#!/bin/sh
# Compression of real documents: the service's normal and advanced compression (kalpora-convert
# compress) against Ghostscript's ebook setting, on Debian's documentation PDFs.
#   bench/compression/run.sh [build folder] [work folder]
# The corpus is Debian's documentation (FreedomBox's and expEYES's manuals, TeX Live's): compare.py
# installs the packages of missing files with apt-get (as root) and groups the documents by the
# share of their bytes that images take (shares.py); nothing is copied into the repository.
# Then font subsetting on documents that embed whole fonts (fonts.py: sizes, and pages and text
# against the input's). Needs Ghostscript, qpdf, poppler-utils and mupdf-tools.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=${2:-$(mktemp -d)}
/usr/bin/python3 "$here/compare.py" "$build/bin/kalpora-convert" "$work"
exec /usr/bin/python3 "$here/fonts.py" "$build/bin/kalpora-convert" "$work/fonts"
