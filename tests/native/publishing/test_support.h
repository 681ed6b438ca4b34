#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "manuscript.h"
#include "result.h"

namespace tessaryn::publishing::testing {

// "50 4B 03 04" -> bytes; spaces and line breaks are ignored.
inline std::string hexBytes(std::string_view hex) {
  std::string out;
  int high = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

template <class T>
std::string errorOf(const Result<T>& r) {
  return r.ok() ? std::string("<no error>") : tessaryn::logText(r.error());
}

}  // namespace tessaryn::publishing::testing

namespace tessaryn::publishing {
// Lets gtest print paragraph lists on failure.
inline void PrintTo(const Paragraph& p, std::ostream* os) { *os << "{" << p.level << ", \"" << p.text << "\"}"; }
}  // namespace tessaryn::publishing
