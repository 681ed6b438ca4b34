#include "word_count.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tessaryn::backups::wordCount;

TEST(WordCount, CountsWhatThePageCounts) {
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"", 0},
      {" \t\n ", 0},
      {"<div><br></div>", 0},
      {"Bonjour !", 2},
      {"l'été dernier", 2},
      {"Un<br>deux", 2},
      {"Un<BR />deux", 2},
      {"<div>Un</div><div>deux</div>", 2},
      {"Un<div>deux</div>", 2},  // the area writes the first line bare
      {"a<p>b</p>c", 3},
      {"<b>mot</b>suite", 1},  // inline tags join
      {"<i>un</i> <b>deux</b>", 2},
      {"a&nbsp;b<br>", 2},
      {"a&#160;b&#xA0;c<br>", 3},
      {"&lt;b&gt; et &amp;", 3},
      {"plain &nbsp; text", 3},  // no markup: references stay as typed
      {"x\u00a0y\u2003z\u3000w", 4},
      {"3 < 4", 3},
      {"<span style=\"background: a > b\">un deux</span>", 2},
      {"<!-- note -->mot", 1},
      {"<div class=\"el-dialogue\">Bonjour, toi.</div><div class=\"el-action\">Il sort.</div>", 4},
      {"mot<", 1},
      {"mot <div", 1},  // an unclosed tag swallows the rest
      {"\xff\xfe mots", 2},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(wordCount(text), words) << text;
}
