#pragma once

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace tessaryn::publishing {

// A manuscript part parsed leniently: the bytes are decoded as UTF-8, no DTD
// or external resource is ever loaded, and a fault keeps the tree built
// before it. The tree points into `text`, so both live together.
class XmlTree {
 public:
  XmlTree() = default;
  XmlTree(const XmlTree&) = delete;
  XmlTree& operator=(const XmlTree&) = delete;

  // Fails only when the part would need too much memory to hold.
  std::optional<Error> load(std::string_view bytes);
  const pugi::xml_document& document() const { return document_; }

 private:
  std::string text_;
  pugi::xml_document document_;
};

// Calls enter(node) and leave(node) for every node below root, in document
// order, without recursion (manuscripts may nest deeply).
template <class Enter, class Leave>
void walkTree(pugi::xml_node root, Enter&& enter, Leave&& leave) {
  pugi::xml_node node = root.first_child();
  while (node) {
    enter(node);
    if (pugi::xml_node child = node.first_child()) {
      node = child;
      continue;
    }
    for (;;) {
      leave(node);
      if (pugi::xml_node sibling = node.next_sibling()) {
        node = sibling;
        break;
      }
      node = node.parent();
      if (!node || node == root) {
        node = pugi::xml_node();
        break;
      }
    }
  }
}

inline bool isText(pugi::xml_node node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

}  // namespace tessaryn::publishing
