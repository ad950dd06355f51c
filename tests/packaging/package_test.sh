#!/usr/bin/env bash
# The Debian package as a user meets it:
#   1. CPack builds it from the finished build; its control file depends on what the programs link
#      and on what they start at run time; it holds the program folder, the /usr/bin links, the
#      desktop entry, the AppStream metadata and the icons.
#   2. It is unpacked into a root-less prefix and its postinst makes the installation's settings
#      there (DPKG_ROOT); desktop-file-validate and appstreamcli validate accept its files.
#   3. An ordinary user (nobody when run as root; else the caller, with the program folder made
#      read-only as an installed one is) converts a PDF with the installed kalpora-convert and back
#      with the office suite, and starts the installed kalpora on the offscreen platform with a
#      PDF, which gets a row on the PDF-to-other page; a second start with another PDF hands it to
#      the first and ends with 1, and the first's page then has that PDF's row. The logs are
#      in the user's state folder, the settings and the user's own key are private, and the user
#      record sealed with the installation's key was sealed again with the user's.
# Usage: package_test.sh BUILD_FOLDER SEAL_RECORD_PROGRAM   (exit 77: skipped)
# KALPORA_PACKAGE_DEB names a package made already, which is then tested instead.
set -euo pipefail
build=$(cd "$1" && pwd)
sealer=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "== $*"; }

for tool in cpack dpkg-deb desktop-file-validate appstreamcli python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup installs it)"; exit 77; }
done

work=$(mktemp -d /tmp/kalpora-package.XXXXXX)
pids=()
cleanup() {
    # timeout(1) passes the signal on to the program it runs.
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

if [[ -n ${KALPORA_PACKAGE_DEB:-} ]]; then
    deb=$KALPORA_PACKAGE_DEB # a package made already (scripts/package)
else
    step "building the package"
    rm -f "$build"/packages/kalpora_*.deb
    (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "cpack failed"; }
    debs=("$build"/packages/kalpora_*.deb)
    [[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "no single kalpora_*.deb in $build/packages"
    deb=${debs[0]}
fi
echo "$deb"

step "control fields and contents"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libqt6widgets6 libqt6gui6 libboost-log1.74.0 libqpdf29 libtesseract5 libcurl4 \
    libreoffice-core libreoffice-writer libreoffice-calc libreoffice-impress \
    tesseract-ocr-chi-sim tesseract-ocr-eng openssl xdg-utils fonts-noto-cjk; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done
contents=$(dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }')
for entry in ./usr/lib/kalpora/kalpora ./usr/lib/kalpora/kalpora-convert \
    ./usr/lib/kalpora/service/convertservice.exe ./usr/lib/kalpora/com2pdf.exe \
    ./usr/lib/kalpora/ocrtxt.exe ./usr/lib/kalpora/pdf2cad.exe \
    "./usr/bin/kalpora -> ../lib/kalpora/kalpora" \
    "./usr/bin/kalpora-convert -> ../lib/kalpora/kalpora-convert" \
    "./usr/lib/kalpora/kalpora.conf -> ../../../etc/kalpora/kalpora.conf" \
    ./usr/share/applications/cn.kalpora.Kalpora.desktop \
    ./usr/share/metainfo/cn.kalpora.Kalpora.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/kalpora.png \
    ./usr/share/icons/hicolor/scalable/apps/kalpora.svg; do
    grep -Fxq "$entry" <<<"$contents" || fail "the package lacks $entry"
done
if grep -Eq '(^|/)(log|tests?)/' <<<"$contents"; then fail "the package holds logs or tests"; fi

step "unpacking into $work/root and configuring"
root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
DPKG_ROOT=$root "$work/control/postinst" configure
[[ $(stat -c %a "$root/etc/kalpora/userrecord_private.pem") == 600 ]] ||
    fail "the installation's private key is not 0600"
[[ $(stat -c %a "$root/etc/kalpora/userrecord_public.pem") == 644 ]] ||
    fail "the installation's public key is not 0644"
grep -q '^api_base_url=' "$root/usr/lib/kalpora/kalpora.conf" ||
    fail "the program folder does not reach the installation's settings"
# No server of the real world in a test: a closed local port answers at once.
sed -i -e 's|^api_base_url=.*|api_base_url=http://127.0.0.1:9/|' \
    -e 's|^site_base_url=.*|site_base_url=http://127.0.0.1:9/|' "$root/etc/kalpora/kalpora.conf"
echo "usage_reports=off" >>"$root/etc/kalpora/kalpora.conf"

step "desktop entry and AppStream metadata"
desktop-file-validate "$root/usr/share/applications/cn.kalpora.Kalpora.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/cn.kalpora.Kalpora.metainfo.xml"
# The tree as installed: the component's launchable names the package's own desktop entry.
appstreamcli validate-tree --no-net "$root"

step "the user"
home=$work/home
mkdir -p "$home/run" "$home/docs"
chmod 700 "$home/run"
# A user record sealed with the installation's key, as a run from a build folder leaves it.
"$sealer" seal "$root/etc/kalpora/userrecord_private.pem" "$home/.config/kalpora/tokeninfo/tessal.dat"
cp "$home/.config/kalpora/tokeninfo/tessal.dat" "$work/record-before"
python3 - "$home/docs/a.pdf" "$home/docs/b.pdf" <<'PY'
import sys
for path in sys.argv[1:]:
    text = b"BT /F1 24 Tf 72 720 Td (Kalpora package test) Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    open(path, "wb").write(out)
PY
if ((EUID == 0)); then
    chown -R 65534:65534 "$home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    echo "running as nobody"
else
    # The caller's own unpacked copy: made read-only, as a system folder is to its users.
    chmod -R a-w "$root/usr/lib/kalpora"
    as_user=()
    echo "running as $(id -un), the program folder read-only"
fi
user_env=(env -i "HOME=$home" "PATH=/usr/bin:/bin" "XDG_RUNTIME_DIR=$home/run" "LANG=C.UTF-8"
    "QT_QPA_PLATFORM=offscreen")
run_as_user() { "${as_user[@]}" "${user_env[@]}" "$@"; }

step "kalpora-convert: PDF to Word and back through the office suite"
run_as_user timeout 300 "$root/usr/bin/kalpora-convert" docx "$home/docs/a.pdf" ||
    fail "kalpora-convert docx failed"
[[ -s $home/docs/a.docx ]] || fail "no a.docx"
run_as_user timeout 300 "$root/usr/bin/kalpora-convert" office "$home/docs/a.docx" ||
    fail "kalpora-convert office failed"
[[ -s "$home/docs/a(0).pdf" ]] || fail "no a(0).pdf: $(ls "$home/docs")"
compgen -G "$home/.cache/kalpora/*/profile-*" >/dev/null ||
    fail "no office profile under ~/.cache/kalpora/: $(find "$home/.cache" -maxdepth 3)"

step "kalpora: the window with a file, and a second start that hands it another"
# The command line's a.pdf gets its row; the row is removed, so that the row of the PDF that the
# second start hands over is the only one.
cat >"$work/script" <<STEPS
wait 60 page 1
wait 120 text fileNameL a
click delBtnL
wait 30 hidden pdfToOtherList
wait 120 text fileNameL handed
click closeBtn
window dlg/ExitDlg.xml
click okBtn
STEPS
chmod 644 "$work/script"
transcript=$home/transcript
run_as_user "KALPORA_AUTOMATION=$work/script" "KALPORA_AUTOMATION_LOG=$transcript" \
    timeout 300 "$root/usr/bin/kalpora" "$home/docs/a.pdf" >"$work/first.out" 2>&1 &
first=$!
pids+=("$first")
for _ in $(seq 1 400); do
    grep -q "hidden pdfToOtherList" "$transcript" 2>/dev/null && break
    kill -0 "$first" 2>/dev/null || break
    sleep 0.5
done
grep -q "^ok wait 30 hidden pdfToOtherList" "$transcript" 2>/dev/null ||
    fail "the first start did not list a.pdf on the PDF-to-other page: $(cat "$transcript" "$work/first.out" 2>/dev/null)"

# Named relative to the second start's own folder; the first run has another.
cp "$home/docs/a.pdf" "$home/docs/handed.pdf"
second=0
(cd "$home/docs" && run_as_user timeout 60 "$root/usr/bin/kalpora" handed.pdf) || second=$?
[[ $second == 1 ]] || fail "the second start ended with $second, not 1"

first_status=0
wait "$first" || first_status=$?
[[ $first_status == 0 ]] || fail "the first run ended with $first_status: $(cat "$transcript" "$work/first.out")"
# The exit dialog's steps run inside its loop, so the order of the last lines varies; every step
# must have passed.
[[ $(grep -c '^ok ' "$transcript") == 8 ]] || fail "not every step passed: $(cat "$transcript")"

step "the user's files"
state=$home/.local/state/kalpora/log
debug_log=$(ls "$state"/Debug/*.log 2>/dev/null | head -n 1)
[[ -n $debug_log ]] || fail "no debug log in $state/Debug"
grep -q "KALPORA START" "$debug_log" || fail "the debug log has no start banner"
[[ $(grep -c "\[open_files\]page 1 .*takes 1 files" "$debug_log") == 2 ]] ||
    fail "the command line's and the second start's PDFs did not both reach page 1"
[[ ! -e $root/usr/lib/kalpora/log ]] || fail "the program folder received a log folder"
mode() { stat -c %a "$1"; }
for folder in "$home/.local/state" "$home/.local/state/kalpora" "$state" \
    "$home/.config/kalpora/tokeninfo"; do
    [[ $(mode "$folder") == 700 ]] || fail "$folder is $(mode "$folder"), not 700"
done
key=$home/.config/kalpora/tokeninfo/userrecord_private.pem
[[ -f $key ]] || fail "the user's own key was not made"
[[ $(mode "$key") == 600 ]] || fail "the user's key is $(mode "$key"), not 600"
record=$home/.config/kalpora/tokeninfo/tessal.dat
[[ $(mode "$record") == 600 ]] || fail "the user record is $(mode "$record"), not 600"
openssl rsa -in "$key" -pubout -out "$work/user_public.pem" 2>/dev/null
[[ $("$sealer" read "$work/user_public.pem" "$record") == packaged ]] ||
    fail "the user record is not sealed with the user's key"
if "$sealer" read "$root/etc/kalpora/userrecord_public.pem" "$record" >/dev/null; then
    fail "the user record is still sealed with the installation's key"
fi
echo "PASS"
