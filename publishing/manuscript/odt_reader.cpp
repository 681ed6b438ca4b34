/*
 * Extracts paragraphs and headings from OpenDocument XML in one tree walk. Entering a text:p or
 * text:h opens a span in the collector and leaving it closes that span, while text nodes met in
 * between are appended to the collector's shared buffer.
 */
#include <algorithm>
#include <cstring>
#include <string_view>

#include "manuscript.h"
#include "manuscript/paragraph_collector.h"
#include "manuscript/xml_tree.h"

namespace tessaryn::publishing {
namespace {

// text:outline-level read as a number; absent, not a number or below 1 gives 1.
int outlineLevel(pugi::xml_node heading) {
  std::string_view v = heading.attribute("text:outline-level").value();
  while (!v.empty() && (v.front() == ' ' || (v.front() >= '\t' && v.front() <= '\r'))) v.remove_prefix(1);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  long level = 0;
  for (char c : v) {
    if (c < '0' || c > '9') break;
    // Clamping at each digit keeps long numbers from overflowing: "99999999" stops at 1000000.
    // Parsing ends at the first non-digit, so "2x" gives 2.
    level = std::min(level * 10 + (c - '0'), 1'000'000L);
  }
  return level >= 1 ? static_cast<int>(level) : 1;
}

}  // namespace

Result<std::vector<Paragraph>> parseOdt(std::string_view xml) {
  XmlTree tree;
  if (auto error = tree.load(xml)) return *error;

  ParagraphCollector collector;
  // Indexes of the paragraphs being walked, innermost last, so that nested ones close in the right
  // order.
  std::vector<std::size_t> open;

  walkTree(
      tree.document(),
      [&](pugi::xml_node node) {
        if (isText(node)) {
          // Text outside a paragraph, such as indentation between elements, is dropped.
          if (!open.empty()) collector.appendText(node.value());
          return;
        }
        const char* name = node.name();
        if (std::strcmp(name, "text:p") == 0) {
          open.push_back(collector.open(0));
        } else if (std::strcmp(name, "text:h") == 0) {
          open.push_back(collector.open(outlineLevel(node)));
        }
      },
      [&](pugi::xml_node node) {
        if (isText(node)) return;
        const char* name = node.name();
        if (std::strcmp(name, "text:p") == 0 || std::strcmp(name, "text:h") == 0) {
          // The names tested here must match those that push on entry, or back() would close the
          // wrong paragraph.
          collector.close(open.back());
          open.pop_back();
        }
      });
  return collector.finish();
}

}  // namespace tessaryn::publishing
