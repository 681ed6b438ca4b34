// A long value lives in bounded pieces: every splice must give exactly the
// value rebuilt whole, and the pieces must stay within their bounds.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "kv_store.h"
#include "store_test_support.h"
#include "utf16.h"

using namespace tessaryn::store;
using store_test::TempDir;
using store_test::toUtf16;
using store_test::toUtf8;

namespace {

// Small bounds, so a value of a few kilobytes has many pieces and edges.
Options smallPieces() {
  Options o;
  o.pieces = {64, 128, 16};
  return o;
}

std::unique_ptr<KvStore> openOk(const std::filesystem::path& p, Options o) {
  Opening opening;
  auto store = KvStore::open(p, opening, o);
  EXPECT_TRUE(store && opening.kind == Opening::Kind::opened) << opening.reason;
  return store;
}

// The result can be one unit shorter than asked. For 16 units the first 15 are single, the emoji
// brings 17, and dropping that pair leaves 15.
std::string sampleText(size_t units) {
  static const std::u16string kinds[] = {u"a", u"é", u"—", u"😀", u" ", u"\"", u"z"};
  std::u16string out;
  // Since i * 7 vanishes modulo 7, the index is i / 5 modulo 7: five of each kind in turn, a cycle
  // of 40 units and 65 bytes in UTF-8. Characters of one to four bytes thus meet the piece edges.
  for (size_t i = 0; out.size() < units; ++i) out += kinds[(i * 7 + i / 5) % 7];
  if (out.size() > units) out.resize(out.size() - 2);  // a pair went past: drop it whole
  return toUtf8(out);
}

// The pieces, read back one by one, join into the value, each within bounds.
void expectPiecesSound(const KvStore& store, const std::string& key, const std::string& value, const PieceBounds& b,
                       const std::string& label) {
  auto pieces = store.pieces(key);
  ASSERT_TRUE(pieces) << label;
  std::string joined;
  for (size_t i = 0; i < pieces->size(); ++i) {
    // The second argument is the index of the piece to start from. A limit of 1 is still expected
    // to yield that whole piece and no more.
    auto chunk = store.read(key, i, 1);
    ASSERT_TRUE(chunk) << label;
    const auto& p = (*pieces)[i];
    EXPECT_EQ(chunk->text.size(), p.bytes) << label << " piece " << i;
    EXPECT_EQ(utf16Length(chunk->text), p.units) << label << " piece " << i;
    // An emptied value must therefore have no pieces at all, while pieces still returns a list for
    // it.
    EXPECT_GT(p.bytes, 0u) << label;
    // A cut may not split a character, and a UTF-8 character has at most 4 bytes, so a piece can
    // pass the bound by 3.
    EXPECT_LE(p.bytes, b.max + 3) << label << " piece " << i;
    // A value that fits in a single piece may be shorter than the minimum, as it has no neighbour
    // to merge with.
    if (pieces->size() > 1) {
      EXPECT_GE(p.bytes, b.min) << label << " piece " << i;
    }
    joined += chunk->text;
  }
  EXPECT_EQ(joined, value) << label;
}

// Both numbers count UTF-16 units in the value before the edit, while the inserted text is UTF-8.
struct Edit {
  size_t at, remove;
  std::string insert;
};

}  // namespace

TEST(PieceStore, SplicesGiveTheValueRebuiltWhole) {
  const std::string base = sampleText(1500);
  // Measured rather than assumed: 1500 asked gives 1499, because 37 cycles make 1480, the next 19
  // units fit and the following emoji would end at 1501.
  const auto baseUnits = toUtf16(base).size();
  // Piece edges of the base value, in UTF-16 units from the start.
  std::vector<size_t> edges;
  {
    TempDir dir;
    auto store = openOk(dir.db(), smallPieces());
    ASSERT_TRUE(store->set("k", base));
    size_t at = 0;
    auto pieces = store->pieces("k");
    // The entry at index i is the end of piece i and the start of piece i + 1, so edges[2] to
    // edges[3] spans piece 3. The start of the value, 0, is not in the list.
    for (const auto& p : *pieces) edges.push_back(at += p.units);
    ASSERT_GT(edges.size(), 8u);
  }
  const std::string big = sampleText(900);
  // The shrinking case leaves one unit at each end of piece 5, too little to stand alone, so it
  // must be joined with a neighbour. The cases reach up to edges[6], which the size check above
  // guarantees.
  struct Case {
    const char* name;
    std::function<Edit()> edit;
  } cases[] = {
      {"insert at the start", [&] { return Edit{0, 0, "début "}; }},
      {"insert at the end", [&] { return Edit{baseUnits, 0, " fin"}; }},
      {"insert at a piece edge", [&] { return Edit{edges[2], 0, "X"}; }},
      {"remove one whole piece", [&] { return Edit{edges[2], edges[3] - edges[2], ""}; }},
      {"replace inside one piece", [&] { return Edit{edges[4] + 3, 2, "yy"}; }},
      {"replace across several pieces", [&] { return Edit{edges[1] + 1, edges[6] - edges[1], "€😀"}; }},
      {"grow one piece far past the bound", [&] { return Edit{edges[3] + 1, 0, big}; }},
      {"shrink a piece below the least", [&] { return Edit{edges[4] + 1, edges[5] - edges[4] - 2, ""}; }},
      {"remove everything", [&] { return Edit{0, baseUnits, ""}; }},
      {"replace everything", [&] { return Edit{0, baseUnits, big}; }},
      {"remove up to a piece edge", [&] { return Edit{edges[3] - 5, 5, ""}; }},
      {"nothing at all", [&] { return Edit{7, 0, ""}; }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto store = openOk(dir.db(), smallPieces());
    ASSERT_TRUE(store->set("k", base));
    Edit e = c.edit();
    auto model = toUtf16(base);
    model.replace(e.at, e.remove, toUtf16(e.insert));
    std::vector<bool> misfit;
    // The last argument is the length the value must have after the splice, taken from the model.
    // A splice that does not fit is flagged in misfit while apply still succeeds, so both results
    // are checked.
    ASSERT_TRUE(store->apply({Op::splice("k", e.at, e.remove, e.insert, model.size())}, &misfit)) << c.name;
    EXPECT_FALSE(misfit[0]) << c.name;
    EXPECT_EQ(store->get("k"), toUtf8(model)) << c.name;
    expectPiecesSound(*store, "k", toUtf8(model), smallPieces().pieces, c.name);
  }
}

TEST(PieceStore, ASpliceThatDoesNotFitChangesNothing) {
  TempDir dir;
  auto store = openOk(dir.db(), smallPieces());
  const std::string value = sampleText(600);
  ASSERT_TRUE(store->set("k", value));
  auto units = toUtf16(value);
  // Here the pair starts at 15, after five each of three single-unit characters, and the value has
  // 600 units.
  size_t pair = units.find(u'\xD83D');  // the high half of 😀
  ASSERT_NE(pair, std::u16string::npos);
  // The declared lengths agree with the edits except in the case about lengths. Starting at 16
  // with one unit inserted declares 601, and removing 14 to 16 declares 598, so the split pair
  // alone is the reason to refuse.
  struct Case {
    const char* name;
    Op op;
  } cases[] = {
      {"starts inside a surrogate pair", Op::splice("k", pair + 1, 0, "x", units.size() + 1)},
      {"ends inside a surrogate pair", Op::splice("k", pair - 1, 2, "", units.size() - 2)},
      {"starts beyond the end", Op::splice("k", units.size() + 1, 0, "x", units.size() + 2)},
      {"removes more than there is", Op::splice("k", 10, units.size(), "", 10)},
      {"lengths disagree", Op::splice("k", 0, 0, "x", units.size() + 5)},
      {"no such key", Op::splice("absent", 0, 0, "x", 1)},
  };
  for (const auto& c : cases) {
    std::vector<bool> misfit;
    ASSERT_TRUE(store->apply({c.op}, &misfit)) << c.name;
    EXPECT_TRUE(misfit[0]) << c.name;
    EXPECT_EQ(store->get("k"), value) << c.name;
  }
  // A misfit on a missing key must not create it.
  EXPECT_FALSE(store->get("absent"));
}

TEST(PieceStore, ManyRandomSplicesStayExactAcrossReopening) {
  TempDir dir;
  // The seed is fixed and the generator's output is set by the C++ standard, so each run makes the
  // same edits. Plain remainders keep it so, as the library's distributions may differ between
  // implementations.
  std::mt19937 random(7);
  std::u16string model = toUtf16(sampleText(3000));
  {
    auto store = openOk(dir.db(), smallPieces());
    ASSERT_TRUE(store->set("k", toUtf8(model)));
    for (int step = 0; step < 400; ++step) {
      // The + 1 allows an append at the very end and avoids a remainder by zero when the model is
      // empty.
      size_t at = random() % (model.size() + 1);
      size_t remove = random() % 3 == 0 ? random() % 400 : random() % 4;
      remove = std::min(remove, model.size() - at);
      std::string insert = random() % 4 == 0 ? sampleText(random() % 300) : sampleText(random() % 3);
      // Keep the test's edits whole characters, as the page's are.
      auto isLow = [&](size_t i) { return i < model.size() && model[i] >= 0xDC00 && model[i] <= 0xDFFF; };
      if (isLow(at)) ++at;
      // Moving the start leaves one unit less to remove. With 10 units and a pair at 8 and 9, a
      // start of 9 becomes 10 and a removal of 1 must drop to 0. The end is adjusted after this,
      // once the start is final.
      remove = std::min(remove, model.size() - at);
      if (isLow(at + remove)) ++remove;
      model.replace(at, remove, toUtf16(insert));
      std::vector<bool> misfit;
      ASSERT_TRUE(store->apply({Op::splice("k", at, remove, insert, model.size())}, &misfit));
      ASSERT_FALSE(misfit[0]) << "step " << step;
    }
    EXPECT_EQ(store->get("k"), toUtf8(model));
    expectPiecesSound(*store, "k", toUtf8(model), smallPieces().pieces, "after the random splices");
  }
  auto again = openOk(dir.db(), smallPieces());
  EXPECT_EQ(again->get("k"), toUtf8(model));
}

TEST(PieceStore, ChunkedReadsJoinIntoTheValue) {
  TempDir dir;
  auto store = openOk(dir.db(), smallPieces());
  const std::string value = sampleText(2000);
  ASSERT_TRUE(store->set("k", value));
  std::string joined;
  size_t from = 0;
  std::int64_t rev = -1;
  // The count only stops a read that never reports done from looping forever.
  for (int guard = 0; guard < 1000; ++guard) {
    auto chunk = store->read("k", from, 300);
    ASSERT_TRUE(chunk);
    if (rev >= 0) {
      // An unchanged revision shows that the chunks belong to the same value, and the set at the
      // end must change it.
      EXPECT_EQ(chunk->rev, rev);
    }
    rev = chunk->rev;
    joined += chunk->text;
    from = chunk->next;
    if (chunk->done) break;
  }
  EXPECT_EQ(joined, value);
  EXPECT_FALSE(store->read("absent", 0, 300));
  ASSERT_TRUE(store->set("k", "autre"));
  EXPECT_NE(store->read("k", 0, 300)->rev, rev);
}
