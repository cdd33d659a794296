#!/usr/bin/env bash
# Fetches the Debian source packages listed in tools/web/sources.txt into DEST: each file is
# downloaded once into DEST/downloads and checked against its SHA-256, then the upstream tarball is
# unpacked into DEST/src/<source> and the Debian patches of its series are applied.
#
# Where a file is looked for, in order: Debian's archive (deb.debian.org), its security archive, and
# snapshot.debian.org at TOWSMASH_DEBIAN_SNAPSHOT (the date the pins were taken), which keeps every
# version ever published once the archive itself has moved on to a newer revision.
set -euo pipefail

dest=${1:?usage: fetch-sources.sh DEST}
here=$(cd "$(dirname "$0")" && pwd)
mirror=${TOWSMASH_DEBIAN_MIRROR:-http://deb.debian.org}
snapshot=${TOWSMASH_DEBIAN_SNAPSHOT:-20261224T000000Z}

pool_dir() { # source -> the pool folder Debian keeps it in (libsdl2 -> libs/libsdl2, box2d -> b/box2d)
  case "$1" in
    lib?*) echo "lib${1:3:1}/$1" ;;
    *) echo "${1:0:1}/$1" ;;
  esac
}

fetch() { # source file sha256
  local source=$1 file=$2 sum=$3 out="$dest/downloads/$2" dir url
  if [ -f "$out" ] && echo "$sum  $out" | sha256sum --check --status; then return 0; fi
  dir=$(pool_dir "$source")
  for url in "$mirror/debian/pool/main/$dir/$file" \
             "$mirror/debian-security/pool/updates/main/$dir/$file" \
             "https://snapshot.debian.org/archive/debian/$snapshot/pool/main/$dir/$file" \
             "https://snapshot.debian.org/archive/debian-security/$snapshot/pool/updates/main/$dir/$file"; do
    if curl -fsSL --retry 2 --connect-timeout 20 -o "$out.part" "$url"; then
      if echo "$sum  $out.part" | sha256sum --check --status; then
        mv "$out.part" "$out"
        return 0
      fi
      echo "fetch-sources: $url does not have the SHA-256 pinned in tools/web/sources.txt" >&2
    fi
  done
  rm -f "$out.part"
  echo "fetch-sources: cannot download $file from Debian's archive or snapshot.debian.org." >&2
  echo "  If Debian has moved on to a newer revision of $source, pin that one in tools/web/sources.txt" >&2
  echo "  (file names and SHA-256 from its .dsc), or set TOWSMASH_DEBIAN_SNAPSHOT to a date the pinned" >&2
  echo "  one was published on (YYYYMMDDTHHMMSSZ)." >&2
  return 1
}

touches_present_file() { # dir patch
  local target
  while read -r target; do
    [ -e "$1/${target#*/}" ] && return 0
  done < <(sed -n 's/^+++ \([^[:space:]]*\).*/\1/p' "$2")
  return 1
}

unpack() { # source orig debian
  local source=$1 orig=$2 debian=$3 dir="$dest/src/$1" stamp
  stamp="$orig $debian"
  if [ -f "$dir/.unpacked" ] && [ "$(cat "$dir/.unpacked")" = "$stamp" ]; then return 0; fi
  rm -rf "$dir"
  mkdir -p "$dir"
  tar -xf "$dest/downloads/$orig" -C "$dir" --strip-components=1
  tar -xf "$dest/downloads/$debian" -C "$dir"
  if [ -f "$dir/debian/patches/series" ]; then
    local patch
    # Blank lines, comments and per-patch options (only -p1 is used by these packages) are skipped.
    while read -r patch _; do
      case "$patch" in '' | '#'*) continue ;; esac
      # A patch to the documentation or demo tarballs of a package (not fetched: the build needs only
      # the library) touches no file that is here.
      if ! touches_present_file "$dir" "$dir/debian/patches/$patch"; then continue; fi
      patch -d "$dir" -p1 --quiet --forward --batch <"$dir/debian/patches/$patch" ||
        { echo "fetch-sources: Debian patch $patch does not apply to $source" >&2; return 1; }
    done <"$dir/debian/patches/series"
  fi
  echo "$stamp" >"$dir/.unpacked"
}

mkdir -p "$dest/downloads" "$dest/src"
declare -A orig debian
while read -r source file sum; do
  case "$source" in '' | '#'*) continue ;; esac
  fetch "$source" "$file" "$sum"
  case "$file" in
    *.debian.tar.*) debian[$source]=$file ;;
    *) orig[$source]=$file ;;
  esac
done <"$here/sources.txt"
for source in "${!orig[@]}"; do
  unpack "$source" "${orig[$source]}" "${debian[$source]}"
done
