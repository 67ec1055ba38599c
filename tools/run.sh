#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in quote server on
# 127.0.0.1:4200 with its data, presets a password for it and starts the
# client: in a window when there is a display, else headless with a
# screenshot at exit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kvpda kvpda-server kvpda-reg kvpda-makefpg

# The client's data folder: settings, downloaded files and pages.
export KVPDA_HOME="${KVPDA_HOME:-$root/build/demo-home}"
mkdir -p "$KVPDA_HOME"
# The fixed monitor lists ("Index", "Forex") of the stand-in's market, unless
# the data folder has its own already.
for f in "$root"/server/data/pages/*.mon; do
    [ -e "$KVPDA_HOME/$(basename "$f")" ] || cp "$f" "$KVPDA_HOME/"
done
# Two page files of our own design for the page menus (nothing downloads them).
"$root/build/kvpda-makefpg" "$KVPDA_HOME"

server="$root/build/server/kvpda-server"
"$server" --port 4200 --data "$root/server/data" > "$root/build/kvpda-server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
sleep 0.5
if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "The stand-in quote server did not start (see build/kvpda-server.log)." >&2
    exit 1
fi

# The stand-in's subscriber password and address.
reg="$root/build/kvpda-reg"
printf '%s\n' 12345678 | "$reg" --stdin set General Password
"$reg" set General Server1 127.0.0.1:4200
"$reg" set General Server2 127.0.0.1:4200
"$reg" set General Server3 127.0.0.1:4200
"$reg" get General Language >/dev/null 2>&1 || "$reg" set General Language 1

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${KVPDA_HEADLESS:-0}" != "1" ]; then
    "$root/build/kvpda"
else
    shot="$root/build/kvpda-screen.png"
    echo "No display: running headless for ${KVPDA_RUN_SECONDS:-20} seconds; the screen goes to $shot"
    KVPDA_HEADLESS=1 KVPDA_RUN_SECONDS="${KVPDA_RUN_SECONDS:-20}" KVPDA_SCREENSHOT="$shot" "$root/build/kvpda"
fi
