#!/bin/bash
# Every EPUB that tessaryn-book writes from the fixtures passes epubcheck
# with no error and no warning. Exit 77 when epubcheck or java is missing.
set -u
tool="$1"
jar=/usr/share/java/epubcheck.jar
if [[ ! -f "$jar" ]] || ! command -v java >/dev/null; then
  echo "SKIP: epubcheck ($jar) or java is not installed"
  exit 77
fi
source "$(dirname "$0")/write_books.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
write_books "$tool" "$work" || { echo "FAIL: could not write the books"; exit 1; }

failed=0 count=0
for book in "$work"/*.epub; do
  count=$((count + 1))
  # The /usr/bin wrapper needs binfmt support; the jar runs anywhere.
  report="$(java -jar "$jar" "$book" 2>&1)"
  if ! grep -q "Messages: 0 fatals / 0 errors / 0 warnings" <<<"$report"; then
    echo "FAIL $(basename "$book"):"
    grep -E "FATAL|ERROR|WARNING|Messages" <<<"$report"
    failed=$((failed + 1))
  fi
done
echo "$((count - failed))/$count EPUB books pass epubcheck without error or warning"
[[ $failed -eq 0 && $count -gt 0 ]]
