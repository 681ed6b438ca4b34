// libFuzzer entry point: any bytes as an archive, both manuscript entries.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zip/unzip_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view archive(reinterpret_cast<const char*>(data), size);
  // A small bound keeps each run fast; the bound itself is what is exercised.
  constexpr std::size_t kLimit = std::size_t{8} << 20;
  (void)tessaryn::publishing::unzipEntry(archive, "word/document.xml", kLimit);
  (void)tessaryn::publishing::unzipEntry(archive, "content.xml", kLimit);
  return 0;
}
