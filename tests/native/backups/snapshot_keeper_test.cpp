#include "snapshot_keeper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "backup_fixture.h"
#include "snapshot_copy.h"

using namespace tessaryn;
using namespace tessaryn::backups;
using namespace backup_test;
using Kind = TakeResult::Kind;

namespace {

KeeperOptions withClock(const FakeClock& clock) {
  KeeperOptions o;
  o.clock = clock.fn();
  return o;
}

// Overwrites everything after the first page with noise.
void damage(const fs::path& file) {
  auto size = fs::file_size(file);
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(4096);
  std::string noise(size - 4096, '\x5a');
  f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
}

class Keeper : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

}  // namespace

TEST_F(Keeper, ReadsBackEachProjectAsStored) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  const std::string novel = cards("roman", 12, 250);
  const std::string poems = cards("poèmes 🌙", 3, 7);
  storeProjects(*store, {{"roman.js", novel}, {"poemes.js", poems}});
  ASSERT_TRUE(store->set("qelm:notes2:roman.js", "Relire le chapitre 3 « vite »"));
  ASSERT_TRUE(store->set("qelm:ovr:orphelin.js", cards("o", 1, 4)));  // cards no index entry names

  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  keeper.load();
  auto taken = keeper.take("suppression-projet");
  ASSERT_EQ(taken.kind, Kind::Kept) << taken.error;
  const Snapshot& s = *taken.snapshot;
  EXPECT_EQ(s.reason, "suppression-projet");
  EXPECT_EQ(s.at, clock.fn()());
  ASSERT_EQ(s.projects.size(), 3u);
  EXPECT_EQ(s.projects[0].file, "poemes.js");  // index order
  EXPECT_EQ(s.projects[0].name, "Projet poemes.js");
  EXPECT_EQ(s.projects[0].words, 3u * 7u);
  EXPECT_EQ(s.projects[1].file, "roman.js");
  EXPECT_EQ(s.projects[1].type, "roman");
  EXPECT_EQ(s.projects[1].cards, 12u);
  EXPECT_EQ(s.projects[1].words, 12u * 250u);
  EXPECT_EQ(s.projects[2].file, "orphelin.js");
  EXPECT_FALSE(s.projects[2].indexed);

  // The author deletes the project: the snapshot still holds it, byte for byte.
  ASSERT_TRUE(store->remove("qelm:ovr:roman.js"));
  ASSERT_TRUE(store->remove("qelm:notes2:roman.js"));
  std::string error;
  auto copy = keeper.readProject(s.id, "roman.js", error);
  ASSERT_TRUE(copy) << error;
  EXPECT_EQ(copy->value, novel);
  EXPECT_EQ(copy->notes.value_or(""), "Relire le chapitre 3 « vite »");
  EXPECT_EQ(copy->project.name, "Projet roman.js");
  auto other = keeper.readProject(s.id, "poemes.js", error);
  ASSERT_TRUE(other) << error;
  EXPECT_EQ(other->value, poems);
  EXPECT_FALSE(other->notes);

  EXPECT_FALSE(keeper.readProject(s.id, "absent.js", error));
  EXPECT_FALSE(keeper.readProject("atelier-20990101-000000-000", "roman.js", error));
  EXPECT_FALSE(error.empty());

  // A later session finds it again, described, without reading it.
  SnapshotKeeper again(dir.workspace(), withClock(clock));
  again.load();
  ASSERT_EQ(again.snapshots().size(), 1u);
  EXPECT_EQ(again.snapshots()[0].hash, s.hash);
  EXPECT_EQ(again.snapshots()[0].projects.size(), 3u);
  EXPECT_EQ(again.readProject(s.id, "roman.js", error)->value, novel);
}

// Writes land all the time while the pages are copied; each snapshot still
// holds one moment of the workspace (every key of one transaction).
TEST_F(Keeper, SnapshotTakenWhileAnotherConnectionWritesIsConsistent) {
  Folder dir;
  FakeClock clock;
  constexpr int kKeys = 8;
  const std::string padding(400 * 1024, 'p');
  auto writeGeneration = [&](store::KvStore& db, int generation) {
    std::vector<store::Op> ops;
    for (int k = 0; k < kKeys; ++k)
      ops.push_back(store::Op::set("k" + std::to_string(k), std::to_string(generation) + ":" + padding));
    return db.apply(ops);
  };
  {
    auto seed = openStore(dir.workspace());
    ASSERT_TRUE(writeGeneration(*seed, 0));
  }
  std::atomic<bool> stop{false};
  std::atomic<int> commits{0};
  std::thread writer([&] {
    auto db = openStore(dir.workspace());
    for (int g = 1; !stop; ++g)
      if (writeGeneration(*db, g)) ++commits;
  });

  auto options = withClock(clock);
  options.pagesPerStep = 8;  // many small steps, so writes fall between them
  SnapshotKeeper keeper(dir.workspace(), options);
  int overlapped = 0;
  for (int attempt = 0; attempt < 30 && overlapped < 3; ++attempt) {
    clock.advance(std::chrono::seconds(1));
    int before = commits;
    auto taken = keeper.take("test");
    int during = commits - before;
    ASSERT_EQ(taken.kind, Kind::Kept) << taken.error;
    if (during > 0) ++overlapped;
    std::string error;
    auto snap = store::KvStore::openForReading(dir.snapshots() / (taken.snapshot->id + ".db"), error);
    ASSERT_TRUE(snap) << error;
    auto values = snap->all();
    ASSERT_EQ(values.size(), static_cast<size_t>(kKeys));
    std::string generation = values["k0"].substr(0, values["k0"].find(':'));
    for (const auto& [key, value] : values) EXPECT_EQ(value.substr(0, value.find(':')), generation) << key;
  }
  stop = true;
  writer.join();
  EXPECT_GE(overlapped, 3) << "the writer never committed during a copy";
}

TEST_F(Keeper, DamagedSnapshotIsRemovedAndToldOnce) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 20, 300)}});
  auto options = withClock(clock);
  bool spoil = true;
  options.afterCopy = [&](const fs::path& file) {
    if (spoil) damage(file);
  };
  SnapshotKeeper keeper(dir.workspace(), options);
  keeper.load();
  auto taken = keeper.take("test");
  EXPECT_EQ(taken.kind, Kind::Failed);
  EXPECT_FALSE(taken.snapshot);
  EXPECT_TRUE(dir.files().empty());  // neither the copy nor a description left
  EXPECT_TRUE(keeper.snapshots().empty());
  EXPECT_EQ(keeper.takeNotices(), std::vector<Notice>{Notice::SnapshotDamaged});
  EXPECT_TRUE(keeper.takeNotices().empty());

  spoil = false;
  clock.advance(std::chrono::seconds(60));
  ASSERT_EQ(keeper.take("test").kind, Kind::Kept);
  EXPECT_EQ(dir.count(".db"), 1u);
}

TEST_F(Keeper, SnapshotFoundUndescribedAndDamagedIsRemovedAtStart) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 20, 300)}});
  std::string goodId, badId;
  {
    SnapshotKeeper keeper(dir.workspace(), withClock(clock));
    goodId = keeper.take("test").snapshot->id;
    ASSERT_TRUE(store->set("qelm:cur", "roman.js"));
    clock.advance(std::chrono::seconds(60));
    badId = keeper.take("test").snapshot->id;
  }
  // A crash left one snapshot without its description, and the disk damaged it;
  // another crash left half a copy.
  fs::remove(dir.snapshots() / (badId + ".json"));
  damage(dir.snapshots() / (badId + ".db"));
  std::ofstream(dir.snapshots() / "atelier-20250314-120200-000.db.part") << "half";
  std::ofstream(dir.snapshots() / "notes-de-l-auteur.txt") << "not ours";

  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  keeper.load();
  ASSERT_EQ(keeper.snapshots().size(), 1u);
  EXPECT_EQ(keeper.snapshots()[0].id, goodId);
  EXPECT_EQ(dir.files(), (std::vector<std::string>{goodId + ".db", goodId + ".json", "notes-de-l-auteur.txt"}));
  EXPECT_EQ(keeper.takeNotices(), std::vector<Notice>{Notice::SnapshotDamaged});
}

TEST_F(Keeper, ReadingASnapshotDamagedSinceFailsAndLeavesItAlone) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 20, 300)}});
  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  auto id = keeper.take("test").snapshot->id;
  damage(dir.snapshots() / (id + ".db"));
  std::string error;
  EXPECT_FALSE(keeper.readProject(id, "roman.js", error));
  EXPECT_NE(error.find("illisible"), std::string::npos) << error;
  EXPECT_TRUE(fs::exists(dir.snapshots() / (id + ".db")));  // not set aside, not replaced
  EXPECT_EQ(dir.count(".db"), 1u);
}

TEST_F(Keeper, IdenticalContentIsKeptOnce) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 4, 50)}});
  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  keeper.load();
  auto first = keeper.take("ouverture").snapshot;
  clock.advance(std::chrono::seconds(60));
  auto second = keeper.take("demande").snapshot;  // nothing changed: the first holds it
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->id, first->id);
  ASSERT_EQ(keeper.snapshots().size(), 1u);
  EXPECT_EQ(keeper.snapshots()[0].id, first->id);
  EXPECT_EQ(dir.count(".db"), 1u);
  EXPECT_EQ(dir.count(".json"), 1u);

  clock.advance(std::chrono::seconds(60));
  ASSERT_TRUE(store->set("qelm:lang", "en"));
  auto third = keeper.take("demande").snapshot;
  clock.advance(std::chrono::seconds(60));
  ASSERT_TRUE(store->remove("qelm:lang"));  // back to the first's content
  auto fourth = keeper.take("demande").snapshot;
  ASSERT_TRUE(third && fourth);
  EXPECT_EQ(fourth->hash, first->hash);  // the older copy goes, the newer stays
  ASSERT_EQ(keeper.snapshots().size(), 2u);
  EXPECT_EQ(keeper.snapshots()[0].id, fourth->id);
  EXPECT_EQ(keeper.snapshots()[1].id, third->id);
  EXPECT_EQ(dir.count(".db"), 2u);
}

TEST_F(Keeper, RotationThinsTheFolderAsSnapshotsAge) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  std::vector<std::string> ids;
  // 12:00, 12:30 … 15:00 on one day, each holding something new.
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(store->set("qelm:cur", "p" + std::to_string(i) + ".js"));
    auto taken = keeper.take("ecriture");
    ASSERT_EQ(taken.kind, Kind::Kept);
    ids.push_back(taken.snapshot->id);
    clock.advance(std::chrono::minutes(30));
  }
  // At 15:30 the last two hours hold 13:30 … 15:30, the last of the day among them.
  ASSERT_TRUE(store->set("qelm:cur", "p7.js"));
  ids.push_back(keeper.take("ecriture").snapshot->id);
  std::vector<std::string> expected;
  for (int i : {7, 6, 5, 4, 3}) expected.push_back(ids[i]);
  std::vector<std::string> kept;
  for (const auto& s : keeper.snapshots()) kept.push_back(s.id);
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(dir.count(".db"), 5u);

  // Three days later only the day's last and the new one remain.
  clock.advance(std::chrono::hours(72));
  ASSERT_TRUE(store->set("qelm:cur", "p8.js"));
  auto later = keeper.take("ouverture").snapshot->id;
  kept.clear();
  for (const auto& s : keeper.snapshots()) kept.push_back(s.id);
  EXPECT_EQ(kept, (std::vector<std::string>{later, ids[7]}));
  EXPECT_EQ(dir.count(".db"), 2u);
  EXPECT_EQ(dir.count(".json"), 2u);
}

TEST_F(Keeper, ShortDiskRemovesTheOldestBeyondTheNewestThree) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  auto options = withClock(clock);
  // The disk holds room for a new snapshot only while at most four are kept.
  options.freeSpace = [&](const fs::path&) -> std::uintmax_t { return dir.count(".db") <= 4 ? 1ull << 40 : 0; };
  SnapshotKeeper keeper(dir.workspace(), options);
  std::vector<std::string> ids;
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(store->set("qelm:cur", "p" + std::to_string(i) + ".js"));
    auto taken = keeper.take("demande");
    ASSERT_EQ(taken.kind, Kind::Kept) << i;
    ids.push_back(taken.snapshot->id);
    clock.advance(std::chrono::minutes(1));
  }
  // Before the sixth and seventh, the oldest went.
  std::vector<std::string> kept;
  for (const auto& s : keeper.snapshots()) kept.push_back(s.id);
  EXPECT_EQ(kept, (std::vector<std::string>{ids[6], ids[5], ids[4], ids[3], ids[2]}));
  EXPECT_EQ(keeper.takeNotices(), (std::vector<Notice>{Notice::SpaceFreed, Notice::SpaceFreed}));

  // A disk with no room at all: the newest three stay, no snapshot is made.
  options.freeSpace = [](const fs::path&) -> std::uintmax_t { return 0; };
  SnapshotKeeper full(dir.workspace(), options);
  full.load();
  ASSERT_TRUE(store->set("qelm:cur", "p7.js"));
  auto refused = full.take("demande");
  EXPECT_EQ(refused.kind, Kind::NoSpace);
  kept.clear();
  for (const auto& s : full.snapshots()) kept.push_back(s.id);
  EXPECT_EQ(kept, (std::vector<std::string>{ids[6], ids[5], ids[4]}));
  EXPECT_EQ(dir.count(".db"), 3u);
  EXPECT_EQ(full.takeNotices(), (std::vector<Notice>{Notice::SpaceFreed, Notice::NoSpace}));
}

TEST_F(Keeper, CancelledCopyLeavesNothing) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 40, 2000)}});
  auto options = withClock(clock);
  options.pagesPerStep = 4;
  SnapshotKeeper keeper(dir.workspace(), options);
  int steps = 0;
  auto taken = keeper.take("fermeture", [&] { return ++steps > 3; });
  EXPECT_EQ(taken.kind, Kind::Cancelled);
  EXPECT_TRUE(dir.files().empty());
  EXPECT_TRUE(keeper.takeNotices().empty());
}

TEST_F(Keeper, KnowsWhetherAnythingWasWrittenSinceTheLastSnapshot) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  ASSERT_TRUE(store->set("qelm:cur", "a.js"));
  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  EXPECT_TRUE(keeper.changedSinceSnapshot());  // no snapshot yet
  ASSERT_EQ(keeper.take("ouverture").kind, Kind::Kept);
  EXPECT_FALSE(keeper.changedSinceSnapshot());
  ASSERT_TRUE(store->set("qelm:cur", "b.js"));
  EXPECT_TRUE(keeper.changedSinceSnapshot());
}
