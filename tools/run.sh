#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in quote server on
# 127.0.0.1:4200 with its data, presets a password for it and starts the
# client: in a window when there is a display, else headless with a
# screenshot at exit.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
echo "The client program is not built yet."
