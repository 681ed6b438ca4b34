#include <cstring>
#include <string_view>

#include "manuscript.h"
#include "manuscript/paragraph_collector.h"
#include "manuscript/style_level.h"
#include "manuscript/xml_tree.h"

namespace tessaryn::publishing {

Result<std::vector<Paragraph>> parseDocx(std::string_view xml) {
  XmlTree tree;
  if (auto error = tree.load(xml)) return *error;

  ParagraphCollector collector;
  std::vector<std::size_t> open;  // indexes of the w:p being walked, outermost first
  std::size_t firstUnstyled = 0;  // open[firstUnstyled..] have met no w:pStyle yet
  std::size_t textDepth = 0;      // w:t elements being walked

  walkTree(
      tree.document(),
      [&](pugi::xml_node node) {
        if (isText(node)) {
          if (textDepth > 0) collector.appendText(node.value());
          return;
        }
        const char* name = node.name();
        if (std::strcmp(name, "w:p") == 0) {
          open.push_back(collector.open(0));
        } else if (std::strcmp(name, "w:t") == 0) {
          ++textDepth;
        } else if (std::strcmp(name, "w:pStyle") == 0) {
          // The first style met inside a paragraph, at any depth, is its style.
          const int level = styleLevel(node.attribute("w:val").value());
          for (std::size_t i = firstUnstyled; i < open.size(); ++i) collector.setLevel(open[i], level);
          firstUnstyled = open.size();
        }
      },
      [&](pugi::xml_node node) {
        if (isText(node)) return;
        const char* name = node.name();
        if (std::strcmp(name, "w:p") == 0) {
          collector.close(open.back());
          open.pop_back();
          firstUnstyled = std::min(firstUnstyled, open.size());
        } else if (std::strcmp(name, "w:t") == 0) {
          --textDepth;
        }
      });
  return collector.finish();
}

}  // namespace tessaryn::publishing
