#!/bin/bash
# Web engine processes and memory of the workbench, with and without a login dialog:
#   bench/login/processes.sh <absolute build folder>
# Lays out an installation of the build's kalpora and convertservice.exe in a temporary folder
# (a private home and runtime folder, the web site served from 127.0.0.1 by python3's http.server)
# and runs kalpora on Qt's offscreen platform with the program's test switch twice:
#   - idle: the window alone for 8 s;
#   - login: the WeChat login dialog opened and left open for 8 s.
# At 6 s into each it counts kalpora's QtWebEngineProcess descendants and adds up VmRSS.
set -euo pipefail
if [[ "${1:-}" != /* ]]; then
    echo "usage: $0 <absolute build folder>" >&2
    exit 2
fi
build=$1
work=$(mktemp -d)
server_pid=
cleanup() {
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/bin/service" "$work/home" "$work/run" "$work/www/site/user"
chmod 700 "$work/run"
cp "$build/bin/kalpora" "$build/bin/kalpora_web.so" "$build/bin/error.html" "$work/bin/"
cp "$build/bin/service/convertservice.exe" "$work/bin/service/"
echo '<html><body><p>请使用微信扫描二维码登录</p></body></html>' >"$work/www/site/user/wx_login_new"
port=$((20000 + RANDOM % 20000))
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/www" >/dev/null 2>&1 &
server_pid=$!
printf 'api_base_url=http://127.0.0.1:%s/api/\nsite_base_url=http://127.0.0.1:%s/site/\n' \
    "$port" "$port" >"$work/bin/kalpora.conf"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
export QT_QPA_PLATFORM=offscreen

descendants() {
    local pid=$1
    for child in $(pgrep -P "$pid" || true); do
        echo "$child"
        descendants "$child"
    done
}

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

measure() {
    local name=$1
    shift
    printf '%s\n' "$@" >"$work/script"
    KALPORA_AUTOMATION="$work/script" KALPORA_AUTOMATION_LOG="$work/transcript" \
        "$work/bin/kalpora" >/dev/null 2>&1 &
    local pid=$!
    sleep 6
    local engines=0 engine_kib=0
    for child in $(descendants "$pid"); do
        if [[ "$(cat "/proc/$child/comm" 2>/dev/null)" == QtWebEngineProc* ]]; then
            engines=$((engines + 1))
            engine_kib=$((engine_kib + $(rss_kib "$child")))
        fi
    done
    echo "$name: kalpora VmRSS $(( $(rss_kib "$pid") / 1024 )) MiB, $engines web engine processes ($((engine_kib / 1024)) MiB)"
    wait "$pid" || true
}

measure idle "wait 20 visible loginBtn" "sleep 8" "click closeBtn" "click okBtn"
measure login "wait 20 visible loginBtn" "click loginBtn" "sleep 8" "click closeBtn" "sleep 1" \
    "click closeBtn" "click okBtn"
