#!/bin/sh
# Image compression of PDFs: the service's "advanced" compression (kalpora-convert compress) against
# Ghostscript's pdfwrite at the same JPEG quality and at its /ebook preset, and MuPDF where it can.
# Size and picture quality: every page of the original and of the result rendered by pdftoppm at the
# same resolution (DPI, 300: the images' own), PSNR over all pages.
#   bench/convertservice/compress.sh [build folder] [work folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd) # the scripts change folder
work=${2:-$(mktemp -d)}
convert=$build/bin/kalpora-convert
tool="/usr/bin/python3 $here/compress_images.py"
export DPI=${DPI:-300}
qualities=${QUALITIES:-"30 50 75 90"}
mkdir -p "$work" && cd "$work"

# Four photographic pages at 300 dpi: PNG (lossless Flate), quality-95 JPEG, and grey PNG.
$tool make img
img2pdf --imgsize 300dpix300dpi -o raw.pdf img/photo1.png img/photo2.png img/photo3.png img/photo4.png
img2pdf --imgsize 300dpix300dpi -o jpeg95.pdf img/photo1.jpg img/photo2.jpg img/photo3.jpg img/photo4.jpg
img2pdf --imgsize 300dpix300dpi -o grey.pdf img/grey1.png img/grey2.png img/grey3.png img/grey4.png

# IJG quality to Ghostscript's QFactor (a multiple of the standard tables, 1.0 being quality 50),
# chroma subsampled 2x2 as libjpeg's defaults do in the service. Ghostscript 10.0 gives QFactor 1.0
# the output of 0.5, so quality 50 asks for 0.99.
qfactor() {
    awk -v q="$1" 'BEGIN { s = (q < 50) ? 5000 / q : 200 - 2 * q; f = s / 100;
                          if (f == 1) f = 0.99; printf "%.3f", f }'
}
gs_at() { # quality input output
    qf=$(qfactor "$1")
    gs -dSAFER -dBATCH -dNOPAUSE -dQUIET -sDEVICE=pdfwrite \
        -dDownsampleColorImages=false -dDownsampleGrayImages=false \
        -dAutoFilterColorImages=false -dAutoFilterGrayImages=false \
        -dColorImageFilter=/DCTEncode -dGrayImageFilter=/DCTEncode -dPassThroughJPEGImages=false \
        -sOutputFile="$3" \
        -c "<< /ColorImageDict << /QFactor $qf /Blend 1 /HSamples [2 1 1 2] /VSamples [2 1 1 2] >>
              /GrayImageDict << /QFactor $qf /Blend 1 /HSamples [1 1 1 1] /VSamples [1 1 1 1] >>
           >> setdistillerparams" -f "$2"
}
size() { stat -c %s "$1"; }
row() { # engine setting input output
    printf '| %s | %s | %s | %s | %s | %s |\n' "$3" "$1" "$2" "$(size "$3")" "$(size "$4")" \
        "$($tool psnr "$3" "$4")"
}

echo "| input | engine | setting | input bytes | output bytes | PSNR dB |"
echo "|---|---|---|---|---|---|"
for input in raw.pdf jpeg95.pdf grey.pdf; do
    stem=${input%.pdf}
    for q in $qualities; do
        "$convert" compress --advanced --quality "$q" -o "$stem-svc$q.pdf" "$input" > /dev/null
        row service "quality $q" "$input" "$stem-svc$q.pdf"
        gs_at "$q" "$input" "$stem-gs$q.pdf"
        row ghostscript "QFactor $(qfactor "$q")" "$input" "$stem-gs$q.pdf"
    done
    gs -dSAFER -dBATCH -dNOPAUSE -dQUIET -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook \
        -sOutputFile="$stem-ebook.pdf" "$input"
    row ghostscript /ebook "$input" "$stem-ebook.pdf"
    # MuPDF 1.21 has no lossy image rewriting (pdf_rewrite_images came later): its best is
    # lossless clean-up with compressed streams.
    mutool clean -gggg -z -i -f "$input" "$stem-mupdf.pdf"
    row mupdf "clean -gggg -z -i -f" "$input" "$stem-mupdf.pdf"
done
