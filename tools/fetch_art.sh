#!/usr/bin/env bash
# Fetches real BBS screen files made by art groups, for the tests and the
# benchmarks that must show what nobody here wrote: the ANSI art of the
# Iniquity BBS templates (npm package @iniquitybbs/templates, MIT licence,
# copyright Iniquity BBS), 36 .ans files of menus and welcome screens, many
# ending in Ctrl-Z and a SAUCE record, one 132 columns wide.
#
#   tools/fetch_art.sh DIR
#
# puts the .ans files (flat, under their own names; the package holds no two
# of the same name) and the package's LICENSE.md into DIR. The package is
# pinned by version and checksum; a download that does not match is refused.
# Does nothing when DIR already holds the files of this version.
set -euo pipefail

version=3.0.86
sha256=053282aab24e850efce592a57a37c7f443cbf6b236d03dd71e7ab26fdea24ec7
url="https://registry.npmjs.org/@iniquitybbs/templates/-/templates-$version.tgz"

[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
dest=$1
stamp="$dest/.fetched-$version"
[ -f "$stamp" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tarball=""
if command -v npm >/dev/null 2>&1; then
  (cd "$work" && npm pack --silent "@iniquitybbs/templates@$version" >/dev/null 2>&1) || true
  tarball=$(ls "$work"/*.tgz 2>/dev/null | head -n 1 || true)
fi
if [ -z "$tarball" ] && command -v curl >/dev/null 2>&1; then
  curl -fsSL --retry 3 -o "$work/templates.tgz" "$url" && tarball="$work/templates.tgz"
fi
[ -n "$tarball" ] || { echo "fetch_art: could not download $url (npm pack and curl both failed)" >&2; exit 1; }

got=$(sha256sum "$tarball" | cut -d' ' -f1)
[ "$got" = "$sha256" ] || { echo "fetch_art: $url has checksum $got, not $sha256" >&2; exit 1; }

tar -xzf "$tarball" -C "$work"
mkdir -p "$dest"
find "$work/package/src" -iname '*.ans' -exec cp {} "$dest/" \;
cp "$work/package/LICENSE.md" "$dest/LICENSE.md"
count=$(find "$dest" -maxdepth 1 -iname '*.ans' | wc -l)
[ "$count" -eq 36 ] || { echo "fetch_art: expected 36 .ans files, found $count" >&2; exit 1; }
touch "$stamp"
