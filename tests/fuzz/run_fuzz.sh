#!/bin/bash
# Builds the libFuzzer targets of the ZIP reader and the two manuscript XML
# readers with clang (address and undefined-behaviour sanitizers) and runs
# each for a bounded time, seeded with real archives and document parts.
#
# usage: run_fuzz.sh [SECONDS_PER_TARGET] [TESSARYN_BOOK] [CORPUS_DIR]
# Exit 77 when clang or its libFuzzer runtime is missing.
set -u
seconds="${1:-20}"
tool="${2:-}"
corpus="${3:-}"
here="$(cd "$(dirname "$0")" && pwd)"
lib="$here/../../publishing"

cxx="$(command -v clang++ || true)"
if [[ -z "$cxx" ]] || ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long){return 0;}' |
  "$cxx" -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  echo "SKIP: clang++ with libFuzzer (Debian clang, libclang-rt-dev) is not installed"
  exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$lib" -I"$lib/../common" $(pkg-config --cflags glib-2.0))
sources=("$lib"/../common/utf8_reader.cpp "$lib"/zip/crc32.cpp "$lib"/zip/inflate_raw.cpp "$lib"/zip/unzip_entry.cpp "$lib"/text/utf8.cpp
  "$lib"/manuscript/docx_reader.cpp "$lib"/manuscript/odt_reader.cpp "$lib"/manuscript/paragraph_collector.cpp
  "$lib"/manuscript/style_level.cpp "$lib"/manuscript/xml_tree.cpp)

objects=()
for s in "${sources[@]}"; do
  o="$work/$(basename "$s" .cpp).o"
  "$cxx" "${flags[@]/-fsanitize=fuzzer,/-fsanitize=fuzzer-no-link,}" -c "$s" -o "$o" || exit 1
  objects+=("$o")
done

# Seeds: archives and parts the tool writes, and a few real manuscripts.
mkdir -p "$work/seeds/zip" "$work/seeds/docx" "$work/seeds/odt"
if [[ -n "$tool" && -x "$tool" ]]; then
  for model in "$here"/../external/fixtures/books/*.json; do
    "$tool" "$model" --out-dir "$work/seeds/zip" >/dev/null 2>&1 || true
  done
fi
if [[ -n "$corpus" && -d "$corpus" ]]; then
  for ext in docx odt; do
    find "$corpus" -type f -name "*.$ext" | sort | head -25 | xargs -r -I{} cp {} "$work/seeds/zip/"
  done
fi
python3 - "$work/seeds" <<'PY'
import os, sys, zipfile
seeds = sys.argv[1]
for name in os.listdir(os.path.join(seeds, "zip")):
    try:
        with zipfile.ZipFile(os.path.join(seeds, "zip", name)) as z:
            for entry, folder in (("word/document.xml", "docx"), ("content.xml", "odt")):
                if entry in z.namelist():
                    data = z.read(entry)[:65536]
                    open(os.path.join(seeds, folder, name + ".xml"), "wb").write(data)
    except zipfile.BadZipFile:
        pass
PY
echo '<w:document><w:body><w:p><w:pPr><w:pStyle w:val="Titre1"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>' >"$work/seeds/docx/min.xml"
echo '<office:text><text:h text:outline-level="2">x</text:h><text:p>y</text:p></office:text>' >"$work/seeds/odt/min.xml"

status=0
for target in unzip_entry:zip parse_docx:docx parse_odt:odt; do
  name="${target%%:*}" seeds="${target##*:}"
  "$cxx" "${flags[@]}" "$here/fuzz_$name.cpp" "${objects[@]}" -lpugixml -lz $(pkg-config --libs glib-2.0) -o "$work/fuzz_$name" || exit 1
  mkdir -p "$work/found_$name"
  echo "== fuzz_$name for ${seconds}s ($(ls "$work/seeds/$seeds" | wc -l) seeds)"
  if ! "$work/fuzz_$name" -max_total_time="$seconds" -max_len=131072 -rss_limit_mb=2048 -timeout=10 \
    -dict="$here/docx.dict" -print_final_stats=1 "$work/found_$name" "$work/seeds/$seeds" \
    -artifact_prefix="$work/" 2>"$work/log_$name"; then
    echo "FAIL fuzz_$name:"
    tail -60 "$work/log_$name"
    status=1
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/log_$name"
  fi
done
exit $status
