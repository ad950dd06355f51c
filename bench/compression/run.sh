#!/bin/sh
# Compression of real documents: the service's normal and advanced compression (kalpora-convert
# compress) against Ghostscript's ebook setting, on Debian's documentation PDFs.
#   bench/compression/run.sh [build folder] [work folder]
# The corpus is read from the installed texlive-doc packages (apt-get install texlive-latex-extra-doc
# texlive-lang-chinese-doc texlive-pictures-doc texlive-latex-recommended-doc ... as root when a
# file is missing); nothing is copied into the repository. Needs Ghostscript and qpdf.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=${2:-$(mktemp -d)}
exec /usr/bin/python3 "$here/compare.py" "$build/bin/kalpora-convert" "$work"
