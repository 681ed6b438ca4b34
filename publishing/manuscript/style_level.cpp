#include "manuscript/style_level.h"

#include <array>
#include <string>
#include <vector>

namespace tessaryn::publishing {
namespace {

constexpr std::array<std::string_view, 3> kWords = {"heading", "titre", "title"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

int styleLevel(std::string_view styleId) {
  const std::string id = asciiLower(styleId);
  // nextDigit[i]: position of the first digit at or after i (size() if none).
  std::vector<std::size_t> nextDigit(id.size() + 1, id.size());
  for (std::size_t i = id.size(); i-- > 0;) nextDigit[i] = isDigit(id[i]) ? i : nextDigit[i + 1];

  bool hasWord = false;
  // Leftmost occurrence first: the first word whose next digit is 1-6 decides.
  for (std::size_t at = 0; at < id.size(); ++at) {
    for (std::string_view word : kWords) {
      if (id.compare(at, word.size(), word) != 0) continue;
      hasWord = true;
      const std::size_t d = nextDigit[at + word.size()];
      if (d < id.size() && id[d] >= '1' && id[d] <= '6') return id[d] - '0';
    }
  }
  return hasWord ? 1 : 0;
}

}  // namespace tessaryn::publishing
