#!/bin/sh
# The Windows view's icons as the build renders them: every SVG of the source folder has a PNG of
# the right pixel size at every size, the resource script carries each of them, and the program's
# .ico holds every size.
# Usage: icons.sh <svg folder> <built icon folder> "<png sizes>" "<ico sizes>"
set -eu
svgs=$1 built=$2 png_sizes=$3 ico_sizes=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Width and height from a PNG's header chunk (big-endian, bytes 16 to 23).
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'
}

count=0
for svg in "$svgs"/*.svg; do
  name=$(basename "$svg" .svg)
  count=$((count + 1))
  for size in $png_sizes; do
    png=$built/png/$name-$size.png
    if [ ! -s "$png" ]; then
      fail "$name has no $size px PNG"
      continue
    fi
    [ "$(od -An -c -j1 -N3 "$png" | tr -d ' ')" = PNG ] || fail "$png is not a PNG"
    [ "$(png_size "$png")" = "${size}x$size" ] || fail "$png is $(png_size "$png"), not ${size}x$size"
    grep -q "RCDATA \".*/png/$name-$size\.png\"" "$built/ov_icons.rc" ||
      fail "the resource script lacks $name-$size.png"
  done
done
[ "$count" -gt 0 ] || fail "no SVG in $svgs"

# icotool lists one line per image: --width=W --height=H.
images=$(icotool -l "$built/app-icon.ico") || fail "app-icon.ico cannot be read"
for size in $ico_sizes; do
  echo "$images" | grep -q -- "--width=$size --height=$size " || fail "app-icon.ico has no $size px image"
done
grep -q '^OV_ICON_APP ICON ' "$built/ov_icons.rc" || fail "the resource script lacks the program's icon"

[ "$failures" -eq 0 ] || exit 1
echo "$count icons at $(echo $png_sizes | wc -w) sizes, and the .ico at $(echo $ico_sizes | wc -w) sizes"
