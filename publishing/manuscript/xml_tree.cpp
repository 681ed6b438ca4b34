#include "manuscript/xml_tree.h"

#include <algorithm>

#include "text/utf8.h"

namespace tessaryn::publishing {
namespace {

// Each tag, text run and attribute costs the parser a node of some 40-64
// bytes; this bound keeps a hostile part under about half a gigabyte while
// a very long novel needs a few percent of it.
constexpr std::size_t kMaxMarkupItems = std::size_t{1} << 23;

std::size_t markupItems(std::string_view text) {
  const auto tags = static_cast<std::size_t>(std::count(text.begin(), text.end(), '<'));
  const auto attributes = static_cast<std::size_t>(std::count(text.begin(), text.end(), '='));
  return 2 * tags + attributes;
}

}  // namespace

std::optional<Error> XmlTree::load(std::string_view bytes) {
  text_ = decodeUtf8(bytes);
  if (markupItems(text_) > kMaxMarkupItems) {
    return Error{ErrorCode::documentTooLarge};
  }
  // Whitespace-only text counts: <w:t xml:space="preserve"> </w:t> is a real space.
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;
  // In-place parsing overwrites the buffer's last byte: give it a spare one,
  // or a part cut inside a text would lose its last character.
  text_.push_back('\0');
  // The result is ignored on purpose: a part cut short keeps what came before.
  document_.load_buffer_inplace(text_.data(), text_.size(), options, pugi::encoding_utf8);
  return std::nullopt;
}

}  // namespace tessaryn::publishing
