// A process killed at any moment of a splice's commit leaves the value
// whole: the old one or the new one, never a mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "kv_store.h"
#include "store_test_support.h"

using namespace tessaryn::store;
using store_test::TempDir;
using store_test::toUtf16;
using store_test::toUtf8;

namespace {

Options smallPieces() {
  Options o;
  o.pieces = {2048, 4096, 512};
  return o;
}

// The n-th splice of the writer below, applied to `value` (UTF-16).
Op nthSplice(std::u16string& value, int n) {
  size_t at = (static_cast<size_t>(n) * 7919) % (value.size() + 1);
  while (at < value.size() && value[at] >= 0xDC00 && value[at] <= 0xDFFF) ++at;
  size_t remove = n % 3 == 0 ? std::min<size_t>(value.size() - at, 700) : 0;
  while (at + remove < value.size() && value[at + remove] >= 0xDC00 && value[at + remove] <= 0xDFFF) ++remove;
  std::string insert = "«" + std::to_string(n) + "😀»" + std::string(static_cast<size_t>(n % 5) * 900, 'w');
  value.replace(at, remove, toUtf16(insert));
  return Op::splice("novel", at, remove, insert, value.size());
}

std::u16string startValue() {
  std::u16string v;
  for (int i = 0; v.size() < 60000; ++i) v += toUtf16("Il était une fois — été " + std::to_string(i) + ". ");
  return v;
}

}  // namespace

TEST(StoreCrash, AKillDuringASpliceCommitLeavesTheOldOrTheNewValue) {
  for (int round = 0; round < 12; ++round) {
    TempDir dir;
    {
      Opening opening;
      ASSERT_TRUE(KvStore::open(dir.db(), opening, smallPieces())->set("novel", toUtf8(startValue())));
    }
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    pid_t child = ::fork();
    if (child == 0) {
      ::close(acks[0]);
      Opening opening;
      auto store = KvStore::open(dir.db(), opening, smallPieces());
      auto value = startValue();
      for (int n = 1;; ++n) {
        if (!store->apply({nthSplice(value, n)})) ::_exit(3);
        (void)!::write(acks[1], &n, sizeof n);
      }
    }
    ::close(acks[1]);
    // Let it commit a number of splices, then kill it wherever it is.
    int wanted = 3 + round * 5, last = 0;
    while (last < wanted && ::read(acks[0], &last, sizeof last) == sizeof last) {
    }
    ::kill(child, SIGKILL);
    int n;
    while (::read(acks[0], &n, sizeof n) == sizeof n) last = n;  // acknowledged before it died
    ::close(acks[0]);
    ::waitpid(child, nullptr, 0);

    Opening opening;
    auto store = KvStore::open(dir.db(), opening, smallPieces());
    ASSERT_TRUE(store && opening.kind == Opening::Kind::opened) << opening.reason;
    auto stored = store->get("novel");
    ASSERT_TRUE(stored);
    auto value = startValue();
    for (int k = 1; k <= last; ++k) nthSplice(value, k);
    bool whole = toUtf8(value) == *stored;
    if (!whole) {
      nthSplice(value, last + 1);  // the one being committed when it died
      whole = toUtf8(value) == *stored;
    }
    EXPECT_TRUE(whole) << "round " << round << ": after " << last << " acknowledged splices";
  }
}
