#!/usr/bin/env bash
# Builds the browser version of the game into build-web/, a static folder (index.html, towsmash.js,
# towsmash.wasm, towsmash.data, the manifest, its icons and the service worker) that any web server can
# serve as it is; with --serve it then serves it
# on http://127.0.0.1:PORT/ (8080 unless given) for a try on this machine. docs/web.md has the rest.
set -euo pipefail
cd "$(dirname "$0")/.."

serve=false
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --serve)
      serve=true
      if [[ "${2:-}" =~ ^[0-9]+$ ]]; then port=$2; shift; fi
      ;;
    -h | --help)
      echo "usage: tools/web.sh [--serve [PORT]]"
      exit 0
      ;;
    *)
      echo "tools/web.sh: unknown argument '$1' (usage: tools/web.sh [--serve [PORT]])" >&2
      exit 2
      ;;
  esac
  shift
done

tools/install-deps.sh

site=$PWD/build-web
tree=$PWD/build-emcc
deps=$tree/deps
# Debian's emscripten finds its JavaScript modules (acorn) in Debian's node folder.
export NODE_PATH=/usr/share/nodejs

tools/web/fetch-sources.sh "$deps"

# SQLite's one-file amalgamation is made from Debian's source tree by its own makefile (with tclsh),
# on this machine's compiler; emcc then compiles the one file.
amalgamation=$deps/sqlite3-build
if [ ! -f "$amalgamation/sqlite3.c" ] || ! cmp -s "$deps/src/sqlite3/.unpacked" "$amalgamation/.made"; then
  rm -rf "$amalgamation"
  mkdir -p "$amalgamation"
  (
    cd "$amalgamation"
    env -u CC -u CFLAGS "$deps/src/sqlite3/configure" --disable-tcl >configure.log 2>&1 ||
      { cat configure.log >&2; exit 1; }
    make sqlite3.c >make.log 2>&1 || { cat make.log >&2; exit 1; }
  )
  cp "$deps/src/sqlite3/.unpacked" "$amalgamation/.made"
fi

# The web app's icons are drawn by tools/iconrender, a program of this machine (the tree below
# compiles for the browser).
iconrender=$tree/host/towsmash_iconrender
if [ ! -x "$iconrender" ] || [ tools/iconrender/IconRender.cpp -nt "$iconrender" ]; then
  mkdir -p "$tree/host"
  # shellcheck disable=SC2046
  env -u CC -u CXX -u CFLAGS -u CXXFLAGS c++ -O2 -o "$iconrender" tools/iconrender/IconRender.cpp \
    $(pkg-config --cflags --libs sdl2 SDL2_image)
fi

cmake -S . -B "$tree" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTOWSMASH_TESTS=OFF \
  -DTOWSMASH_WEB_DEPS="$deps" -DTOWSMASH_WEB_SITE="$site" -DTOWSMASH_ICON_RENDER="$iconrender" >/dev/null
# The page and what it needs, not the desktop's tools that the tree also knows.
cmake --build "$tree" --target towsmash towsmash_page

echo "Built the browser version into $site ($(du -sh "$site" | cut -f1))."
if $serve; then
  exec node tools/web/serve.mjs "$site" "$port"
fi
