#!/usr/bin/env bash
# Installs the Debian 12 packages the game builds on, if any are missing (as root or through sudo).
# dpkg-dev and file let CPack work out the .deb's dependencies; appstream checks its metadata. For the
# tests, a private X server with Mesa's software OpenGL, so a test can draw in a real window.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libbox2d-dev libopenal-dev libsqlite3-dev
  nlohmann-json3-dev libcli11-dev libgtest-dev libbenchmark-dev fonts-dejavu-core sqlite3
  dpkg-dev file appstream
  xvfb libgl1-mesa-dri libglx-mesa0
  # The browser version (tools/web.sh) and its test in headless Chromium; its libraries come from
  # Debian's source packages, fetched with curl, unpacked and patched, SQLite's made with tclsh.
  emscripten chromium curl ca-certificates xz-utils patch tcl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
