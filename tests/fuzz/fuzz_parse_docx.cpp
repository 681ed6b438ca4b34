// libFuzzer entry point: any bytes as a WordprocessingML document part.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "manuscript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tessaryn::publishing::parseDocx(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
