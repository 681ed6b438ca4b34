# Sourced: write_books TOOL OUTDIR writes every fixture book, plus a
# generated novel of 60 chapters in each format, into OUTDIR.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
novel="$here/../../bench/publishing/novel_model.py"

write_books() {
  local tool="$1" out="$2" model name
  mkdir -p "$out"
  for model in "$here"/fixtures/books/*.json; do
    name="$(basename "$model" .json)"
    "$tool" "$model" --out "$out/${name%.*}-${name##*.}.${name##*.}" >/dev/null || return 1
  done
  for fmt in epub docx odt; do
    python3 "$novel" "$fmt" 20000 60 >"$out/novel-$fmt.json" || return 1
    "$tool" "$out/novel-$fmt.json" --out "$out/novel.$fmt" >/dev/null || return 1
  done
}
