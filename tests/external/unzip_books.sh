#!/bin/bash
# Every archive tessaryn-book writes passes `unzip -t`, holds only stored
# entries with a zero time stamp, and starts with its mimetype where the
# format wants one. Exit 77 when unzip is missing.
set -u
tool="$1"
if ! command -v unzip >/dev/null || ! command -v zipinfo >/dev/null; then
  echo "SKIP: unzip/zipinfo is not installed"
  exit 77
fi
source "$(dirname "$0")/write_books.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
write_books "$tool" "$work" || { echo "FAIL: could not write the books"; exit 1; }

failed=0 count=0
for book in "$work"/*.epub "$work"/*.docx "$work"/*.odt; do
  count=$((count + 1))
  name="$(basename "$book")"
  if ! out="$(unzip -t "$book" 2>&1)"; then
    echo "FAIL $name: unzip -t"; echo "$out"; failed=$((failed + 1)); continue
  fi
  # zipinfo -l: method "stor", date 1980 (a zero stamp) on every entry.
  if zipinfo -l "$book" | grep -E '^[-d]' | grep -vqE ' stor 80-...-00 00:00 '; then
    echo "FAIL $name: an entry is compressed or carries a time stamp"
    zipinfo -l "$book"; failed=$((failed + 1)); continue
  fi
  first="$(zipinfo -1 "$book" | head -1)"
  case "$name" in
    *.epub | *.odt) [[ "$first" == mimetype ]] || { echo "FAIL $name: first entry is $first"; failed=$((failed + 1)); } ;;
    *.docx) [[ "$first" == "[Content_Types].xml" ]] || { echo "FAIL $name: first entry is $first"; failed=$((failed + 1)); } ;;
  esac
done
echo "$((count - failed))/$count archives pass unzip -t with stored, unstamped entries"
[[ $failed -eq 0 && $count -gt 0 ]]
