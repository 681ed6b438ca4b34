#include "snapshot_keeper.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "backup_fixture.h"
#include "manifest.h"
#include "snapshot_name.h"

using namespace tessaryn;
using namespace tessaryn::backups;
using namespace backup_test;

namespace {

KeeperOptions withClock(const FakeClock& clock) {
  KeeperOptions o;
  o.clock = clock.fn();
  return o;
}

enum class Damage { CutInHalf, RandomBytes, OneByte, Missing };

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// What a disk or a careless hand does to a file.
void spoil(const fs::path& file, Damage damage) {
  std::string bytes = readBytes(file);
  switch (damage) {
    case Damage::CutInHalf: bytes.resize(bytes.size() / 2); break;
    case Damage::RandomBytes: {
      std::mt19937 random(7);
      for (auto& b : bytes) b = static_cast<char>(random());
      break;
    }
    case Damage::OneByte: bytes[bytes.size() / 2] ^= 0x20; break;
    case Damage::Missing: fs::remove(file); return;
  }
  writeBytes(file, bytes);
}

Manifest manifestOf(const fs::path& file) {
  tessaryn::Error why;
  auto m = decodeManifest(readBytes(file), why);
  EXPECT_TRUE(m) << why;
  return m.value_or(Manifest{});
}

std::set<Digest> chunksOf(const Manifest& m) {
  std::set<Digest> out;
  for (const auto& v : m.values)
    for (const auto& c : v.chunks) out.insert(c.digest);
  return out;
}

fs::path objectFile(const Folder& dir, const Digest& digest) {
  auto hex = toHex(digest);
  return dir.objects() / hex.substr(0, 2) / hex;
}

std::vector<std::string> idsOf(const std::vector<Snapshot>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.id);
  return out;
}

// Text that compresses about as little as prose with its markup does not:
// the object store's figures are those of the bytes, not of a repeated word.
std::string prose(size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < bytes) {
    for (int letters = 2 + static_cast<int>(random() % 8); letters > 0; --letters)
      out += static_cast<char>('a' + random() % 26);
    out += random() % 12 ? ' ' : '.';
  }
  return out;
}

// A card list of `count` cards of about `bytes` each, as JSON; `skip` left out.
std::string novel(int count, size_t bytes, int skip = -1) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < count; ++i)
    if (i != skip)
      list.push_back({{"id", "c_" + std::to_string(i)}, {"t", "Chapitre " + std::to_string(i)},
                      {"full", "<div>" + prose(bytes, static_cast<unsigned>(i)) + "</div>"}});
  return list.dump();
}

// A whole copy of the workspace as earlier versions kept them, and its
// description when `reason` is given (`hash` when not the copy's own).
void legacySnapshot(const fs::path& workspace, const fs::path& folder, const std::string& id,
                    std::optional<std::string> reason, std::optional<std::string> hash = std::nullopt) {
  fs::create_directories(folder);
  auto db = folder / (id + ".db");
  sqlite3 *src = nullptr, *out = nullptr;
  ASSERT_EQ(sqlite3_open_v2(workspace.c_str(), &src, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  auto* backup = sqlite3_backup_init(out, "main", src, "main");
  ASSERT_EQ(sqlite3_backup_step(backup, -1), SQLITE_DONE);
  sqlite3_backup_finish(backup);
  sqlite3_exec(out, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
  sqlite3_close_v2(out);
  sqlite3_close_v2(src);
  if (!reason) return;
  auto values = store::KvStore::openForReading(db).value()->all();
  nlohmann::json description = {{"at", millisSinceEpoch(*timeOfId(id))}, {"reason", *reason},
                                {"hash", hash.value_or(contentHash(values))}, {"bytes", fs::file_size(db)},
                                {"projects", nlohmann::json::array()}};
  std::ofstream(folder / (id + ".json")) << description.dump();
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
  ASSERT_TRUE(setProject(*store, "orphelin.js", cards("o", 1, 4)));  // cards no index entry names

  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  keeper.load();
  auto taken = keeper.take("suppression-projet");
  ASSERT_TRUE(taken) << taken.error();
  const Snapshot& s = taken.value();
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
  ASSERT_TRUE(removeProject(*store, "roman.js"));
  ASSERT_TRUE(store->remove("qelm:notes2:roman.js"));
  auto copy = keeper.readProject(s.id, "roman.js");
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(copy.value().value, asRead("roman.js", novel));
  EXPECT_EQ(copy.value().notes.value_or(""), "Relire le chapitre 3 « vite »");
  EXPECT_EQ(copy.value().project.name, "Projet roman.js");
  auto other = keeper.readProject(s.id, "poemes.js");
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ(other.value().value, asRead("poemes.js", poems));
  EXPECT_FALSE(other.value().notes);

  EXPECT_FALSE(keeper.readProject(s.id, "absent.js"));
  EXPECT_EQ(keeper.readProject("atelier-20990101-000000-000", "roman.js").error().code,
            tessaryn::ErrorCode::snapshotGone);

  // A later session finds it again, described, without reading it.
  SnapshotKeeper again(dir.workspace(), withClock(clock));
  again.load();
  ASSERT_EQ(again.snapshots().size(), 1u);
  EXPECT_EQ(again.snapshots()[0].hash, s.hash);
  EXPECT_EQ(again.snapshots()[0].projects.size(), 3u);
  EXPECT_EQ(again.readProject(s.id, "roman.js").value().value, asRead("roman.js", novel));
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

  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  int overlapped = 0;
  for (int attempt = 0; attempt < 30 && overlapped < 3; ++attempt) {
    clock.advance(std::chrono::seconds(1));
    int before = commits;
    auto taken = keeper.take("test");
    int during = commits - before;
    ASSERT_TRUE(taken) << taken.error();
    if (during > 0) ++overlapped;
    auto read = keeper.readAll(taken.value().id);
    ASSERT_TRUE(read) << read.error();
    auto values = read.value();
    ASSERT_EQ(values.size(), static_cast<size_t>(kKeys));
    std::string generation = values["k0"].substr(0, values["k0"].find(':'));
    for (const auto& [key, value] : values) EXPECT_EQ(value.substr(0, value.find(':')), generation) << key;
  }
  stop = true;
  writer.join();
  EXPECT_GE(overlapped, 3) << "the writer never committed during a snapshot";
}

TEST_F(Keeper, FreshSnapshotFoundDamagedWhenReadBackIsDroppedAndToldOnce) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 20, 300)}});
  auto options = withClock(clock);
  bool spoilIt = true;
  options.afterWrite = [&](const fs::path& file) {
    if (spoilIt) spoil(file, Damage::OneByte);
  };
  SnapshotKeeper keeper(dir.workspace(), options);
  keeper.load();
  auto taken = keeper.take("test");
  EXPECT_FALSE(taken);
  EXPECT_TRUE(dir.files().empty());  // neither the description nor its chunks left
  EXPECT_TRUE(keeper.snapshots().empty());
  EXPECT_EQ(keeper.takeNotices(), std::vector<Notice>{Notice::SnapshotDamaged});
  EXPECT_TRUE(keeper.takeNotices().empty());

  spoilIt = false;
  clock.advance(std::chrono::seconds(60));
  ASSERT_TRUE(keeper.take("test"));
  EXPECT_EQ(dir.count(".sauvegarde"), 1u);
}

// Two snapshots: the older holds a project deleted since, whose chunks only
// it names; each way of damaging it is found, it is listed as damaged, set
// aside and never read back, and the newer one stays whole.
TEST_F(Keeper, DamagedSnapshotIsFoundSetAsideAndNeverRestored) {
  enum class Target { Description, Chunk };
  enum class FoundBy { Listing, FullCheck, Restore };
  struct Case {
    const char* name;
    Target target;
    Damage damage;
    FoundBy foundBy;
  };
  const Case cases[] = {
      {"description cut in half", Target::Description, Damage::CutInHalf, FoundBy::Listing},
      {"description of random bytes", Target::Description, Damage::RandomBytes, FoundBy::Listing},
      {"one byte of the description", Target::Description, Damage::OneByte, FoundBy::Listing},
      {"description missing", Target::Description, Damage::Missing, FoundBy::Listing},
      {"chunk cut in half", Target::Chunk, Damage::CutInHalf, FoundBy::Listing},
      {"chunk missing", Target::Chunk, Damage::Missing, FoundBy::Listing},
      {"one byte of a chunk", Target::Chunk, Damage::OneByte, FoundBy::FullCheck},
      {"chunk of random bytes", Target::Chunk, Damage::RandomBytes, FoundBy::FullCheck},
      {"one byte of a chunk, restored first", Target::Chunk, Damage::OneByte, FoundBy::Restore},
  };
  const std::string kept = cards("roman", 20, 300);
  const std::string gone = novel(6, 20000);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Folder dir;
    FakeClock clock;
    std::string oldId, newId;
    {
      auto store = openStore(dir.workspace());
      storeProjects(*store, {{"roman.js", kept}, {"ancien.js", gone}});
      SnapshotKeeper keeper(dir.workspace(), withClock(clock));
      oldId = keeper.take("test").value().id;
      storeProjects(*store, {{"roman.js", kept}});
      ASSERT_TRUE(removeProject(*store, "ancien.js"));
      clock.advance(std::chrono::minutes(1));
      newId = keeper.take("suppression-projet").value().id;
      ASSERT_NE(oldId, newId);
    }
    const auto oldChunks = chunksOf(manifestOf(dir.manifest(oldId)));
    const auto newChunks = chunksOf(manifestOf(dir.manifest(newId)));
    std::optional<Digest> only;
    for (const auto& d : oldChunks)
      if (!newChunks.count(d) && !only) only = d;
    ASSERT_TRUE(only);
    spoil(test.target == Target::Description ? dir.manifest(oldId) : objectFile(dir, *only), test.damage);

    SnapshotKeeper keeper(dir.workspace(), withClock(clock));
    keeper.load();
    if (test.foundBy != FoundBy::Listing) {
      // The cheap look at start does not see a chunk altered in place.
      EXPECT_EQ(idsOf(keeper.snapshots()), (std::vector<std::string>{newId, oldId}));
      if (test.foundBy == FoundBy::FullCheck) {
        keeper.startFullCheck();
        while (keeper.verifyStep(64 * 1024)) {}
      } else {
        EXPECT_EQ(keeper.readProject(oldId, "ancien.js").error().code, tessaryn::ErrorCode::snapshotDamaged);
      }
    }
    EXPECT_EQ(idsOf(keeper.snapshots()), std::vector<std::string>{newId});
    if (test.damage == Damage::Missing && test.target == Target::Description) {
      EXPECT_TRUE(keeper.damaged().empty());  // nothing left to list
      continue;
    }
    ASSERT_EQ(idsOf(keeper.damaged()), std::vector<std::string>{oldId});
    EXPECT_TRUE(keeper.damaged()[0].damaged);
    auto listing = keeper.listing();
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_FALSE(listing[0].damaged);
    EXPECT_TRUE(listing[1].damaged);
    EXPECT_EQ(keeper.takeNotices(), std::vector<Notice>{Notice::SnapshotDamaged});

    EXPECT_EQ(keeper.readProject(oldId, "ancien.js").error().code, tessaryn::ErrorCode::snapshotDamaged);
    EXPECT_FALSE(fs::exists(dir.manifest(oldId)));
    auto aside = dir.setAside();
    EXPECT_TRUE(std::count(aside.begin(), aside.end(), oldId + ".sauvegarde")) << testing::PrintToString(aside);
    if (test.target == Target::Chunk && test.damage != Damage::Missing && test.foundBy != FoundBy::Listing) {
      EXPECT_TRUE(std::count(aside.begin(), aside.end(), toHex(*only) + ".morceau"));
    }
    auto copy = keeper.readProject(newId, "roman.js");
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(copy.value().value, asRead("roman.js", kept));

    // A later session lists it as damaged again, finds nothing new to tell,
    // and keeps the chunks it names for whoever wants to look at it.
    SnapshotKeeper again(dir.workspace(), withClock(clock));
    again.load();
    EXPECT_EQ(idsOf(again.snapshots()), std::vector<std::string>{newId});
    EXPECT_EQ(idsOf(again.damaged()), std::vector<std::string>{oldId});
    EXPECT_TRUE(again.takeNotices().empty());
    if (test.target == Target::Chunk) {
      for (const auto& d : oldChunks) {
        if (d != *only) {
          EXPECT_TRUE(fs::exists(objectFile(dir, d)));
        }
      }
    }
  }
}

// Every chunk hashes right, but the description puts two of them in the
// wrong order: only the recorded fingerprint tells, and a restore checks it.
TEST_F(Keeper, RestoreChecksTheRecordedFingerprint) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  const std::string value = novel(2, 200000);
  storeProjects(*store, {{"roman.js", value}});
  std::string id;
  {
    SnapshotKeeper keeper(dir.workspace(), withClock(clock));
    id = keeper.take("test").value().id;
  }
  Manifest m = manifestOf(dir.manifest(id));
  auto swapped = std::find_if(m.values.begin(), m.values.end(), [](const ValueRef& v) { return v.chunks.size() > 2; });
  ASSERT_NE(swapped, m.values.end());
  std::swap(swapped->chunks[0], swapped->chunks[1]);
  writeBytes(dir.manifest(id), encodeManifest(m));

  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  keeper.load();
  ASSERT_EQ(idsOf(keeper.snapshots()), std::vector<std::string>{id});  // looks whole
  EXPECT_EQ(keeper.readProject(id, "roman.js").error().code, tessaryn::ErrorCode::snapshotDamaged);
  EXPECT_TRUE(keeper.snapshots().empty());
  EXPECT_EQ(idsOf(keeper.damaged()), std::vector<std::string>{id});
  EXPECT_EQ(keeper.takeNotices(), std::vector<Notice>{Notice::SnapshotDamaged});
}

// The start-up snapshot is compared only with a snapshot that passed its
// check: a damaged newest one does not stand for the workspace.
TEST_F(Keeper, StartUpSnapshotIsKeptWhenTheNewestIsDamaged) {
  for (Damage damage : {Damage::CutInHalf, Damage::RandomBytes, Damage::OneByte}) {
    SCOPED_TRACE(static_cast<int>(damage));
    Folder dir;
    FakeClock clock;
    auto store = openStore(dir.workspace());
    const std::string value = novel(6, 20000);
    storeProjects(*store, {{"roman.js", value}});
    std::string first;
    {
      SnapshotKeeper keeper(dir.workspace(), withClock(clock));
      first = keeper.take("fermeture").value().id;
    }
    spoil(dir.manifest(first), damage);
    clock.advance(std::chrono::minutes(5));
    SnapshotKeeper keeper(dir.workspace(), withClock(clock));
    keeper.load();
    auto taken = keeper.take("ouverture");  // the same values as the damaged one
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_NE(taken.value().id, first);
    EXPECT_EQ(idsOf(keeper.snapshots()), std::vector<std::string>{taken.value().id});
    EXPECT_EQ(idsOf(keeper.damaged()), std::vector<std::string>{first});
    auto copy = keeper.readProject(taken.value().id, "roman.js");
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(copy.value().value, asRead("roman.js", value));
  }
}

// A chunk altered in place that the workspace still holds: the start-up
// snapshot reads it back before relying on it, sets it aside and writes it
// again; its name is the digest of those bytes, so every snapshot naming it
// is whole again, and the newest, checked, holds the same values.
TEST_F(Keeper, ChunkStillInTheWorkspaceIsWrittenAgainAtStart) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  const std::string value = novel(6, 20000);
  storeProjects(*store, {{"roman.js", value}});
  std::string first;
  {
    SnapshotKeeper keeper(dir.workspace(), withClock(clock));
    first = keeper.take("fermeture").value().id;
  }
  auto chunk = *chunksOf(manifestOf(dir.manifest(first))).begin();
  spoil(objectFile(dir, chunk), Damage::OneByte);
  clock.advance(std::chrono::minutes(5));
  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  keeper.load();
  auto taken = keeper.take("ouverture");
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(taken.value().id, first);
  EXPECT_EQ(dir.setAside(), std::vector<std::string>{toHex(chunk) + ".morceau"});
  keeper.startFullCheck();
  while (keeper.verifyStep(64 * 1024)) {}
  EXPECT_TRUE(keeper.damaged().empty());
  auto copy = keeper.readProject(first, "roman.js");
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(copy.value().value, asRead("roman.js", value));
}

// Snapshots kept as whole database copies by earlier versions are brought
// into the shared store once: checked (SQLite's own check, then the
// fingerprint recorded beside them), stored, read back, then removed. Those
// that fail are set aside with their descriptions, never deleted.
TEST_F(Keeper, EarlierWholeCopiesAreConvertedOnceOrSetAside) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  const std::string v1 = novel(6, 20000), v2 = novel(7, 20000);
  auto id = [&](int minutesAgo) {
    return snapshotId(clock.fn()() - std::chrono::minutes(minutesAgo));
  };
  storeProjects(*store, {{"roman.js", v1}});
  legacySnapshot(dir.workspace(), dir.snapshots(), id(50), "suppression-projet");
  legacySnapshot(dir.workspace(), dir.snapshots(), id(45), "demande", "0000");  // its fingerprint differs
  storeProjects(*store, {{"roman.js", v2}});
  legacySnapshot(dir.workspace(), dir.snapshots(), id(40), std::nullopt);  // a crash left it undescribed
  legacySnapshot(dir.workspace(), dir.snapshots(), id(35), std::nullopt);
  spoil(dir.snapshots() / (id(35) + ".db"), Damage::CutInHalf);  // undescribed and damaged
  legacySnapshot(dir.workspace(), dir.snapshots(), id(30), "ecriture");
  spoil(dir.snapshots() / (id(30) + ".db"), Damage::RandomBytes);
  std::ofstream(dir.snapshots() / "atelier-20250314-120200-000.sauvegarde.part") << "half";
  std::ofstream(dir.snapshots() / "notes-de-l-auteur.txt") << "not ours";

  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  keeper.load();
  EXPECT_EQ(idsOf(keeper.snapshots()), (std::vector<std::string>{id(40), id(50)}));
  EXPECT_EQ(keeper.snapshots()[1].reason, "suppression-projet");
  EXPECT_EQ(keeper.snapshots()[1].projects.at(0).file, "roman.js");
  EXPECT_EQ(idsOf(keeper.damaged()), (std::vector<std::string>{id(30), id(35), id(45)}));
  EXPECT_EQ(keeper.takeNotices(), std::vector<Notice>(3, Notice::SnapshotDamaged));
  EXPECT_EQ(dir.files(), (std::vector<std::string>{id(50) + ".sauvegarde", id(40) + ".sauvegarde", "endommagees",
                                                   "notes-de-l-auteur.txt", "objets"}));
  EXPECT_EQ(dir.setAside(), (std::vector<std::string>{id(45) + ".db", id(45) + ".json", id(35) + ".db",
                                                      id(30) + ".db", id(30) + ".json"}));
  EXPECT_EQ(keeper.readProject(id(50), "roman.js").value().value, v1);
  EXPECT_EQ(keeper.readProject(id(40), "roman.js").value().value, v2);

  // Once: the next session finds the converted snapshots as they are.
  SnapshotKeeper again(dir.workspace(), withClock(clock));
  again.load();
  EXPECT_EQ(idsOf(again.snapshots()), (std::vector<std::string>{id(40), id(50)}));
  EXPECT_EQ(idsOf(again.damaged()), (std::vector<std::string>{id(30), id(35), id(45)}));
  EXPECT_TRUE(again.takeNotices().empty());
}

TEST_F(Keeper, ReadingASnapshotDamagedSinceItWasListedFailsAndSetsItAside) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 20, 300)}});
  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  auto id = keeper.take("test").value().id;
  for (const auto& object : dir.objectFiles()) spoil(object, Damage::OneByte);
  EXPECT_EQ(keeper.readProject(id, "roman.js").error().code, tessaryn::ErrorCode::snapshotDamaged);
  EXPECT_TRUE(keeper.snapshots().empty());
  EXPECT_EQ(idsOf(keeper.damaged()), std::vector<std::string>{id});
  EXPECT_TRUE(fs::exists(dir.aside() / (id + ".sauvegarde")));
}

// The goal of the shared store: a snapshot costs what changed. A card
// deleted from the middle of a long project changes the chunks around it
// only; a start with nothing changed adds nothing.
TEST_F(Keeper, ASnapshotCostsAboutWhatChanged) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  const int kCards = 40;
  storeProjects(*store, {{"roman.js", novel(kCards, 50000)}});
  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  ASSERT_TRUE(keeper.take("ouverture"));
  const auto first = dir.bytes();
  ASSERT_GT(first, 1000000u);
  std::vector<std::string> values;
  for (int deleted = 1; deleted <= 5; ++deleted) {
    values.push_back(novel(kCards, 50000, kCards / 2 + deleted));
    ASSERT_TRUE(setProject(*store, "roman.js", values.back()));
    clock.advance(std::chrono::minutes(1));
    auto before = dir.bytes();
    ASSERT_TRUE(keeper.take("suppression-carte"));
    EXPECT_LT(dir.bytes() - before, first / 10) << deleted;
  }
  for (int start = 0; start < 10; ++start) {
    SnapshotKeeper again(dir.workspace(), withClock(clock));
    again.load();
    clock.advance(std::chrono::minutes(1));
    auto before = dir.bytes();
    ASSERT_TRUE(again.take("ouverture"));
    EXPECT_EQ(dir.bytes(), before);
    EXPECT_EQ(again.snapshots().size(), 6u);
  }
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(keeper.readProject(keeper.snapshots()[values.size() - 1 - i].id, "roman.js").value().value,
              values[i]);
}

TEST_F(Keeper, IdenticalContentIsKeptOnce) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 4, 50)}});
  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  keeper.load();
  auto first = keeper.take("ouverture");
  clock.advance(std::chrono::seconds(60));
  auto second = keeper.take("demande");  // nothing changed: the first holds it
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second.value().id, first.value().id);
  ASSERT_EQ(keeper.snapshots().size(), 1u);
  EXPECT_EQ(keeper.snapshots()[0].id, first.value().id);
  EXPECT_EQ(dir.count(".sauvegarde"), 1u);

  clock.advance(std::chrono::seconds(60));
  ASSERT_TRUE(store->set("qelm:lang", "en"));
  auto third = keeper.take("demande");
  clock.advance(std::chrono::seconds(60));
  ASSERT_TRUE(store->remove("qelm:lang"));  // back to the first's content
  auto fourth = keeper.take("demande");
  ASSERT_TRUE(third && fourth);
  EXPECT_EQ(fourth.value().hash, first.value().hash);  // the older copy goes, the newer stays
  ASSERT_EQ(keeper.snapshots().size(), 2u);
  EXPECT_EQ(keeper.snapshots()[0].id, fourth.value().id);
  EXPECT_EQ(keeper.snapshots()[1].id, third.value().id);
  EXPECT_EQ(dir.count(".sauvegarde"), 2u);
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
    ASSERT_TRUE(taken);
    ids.push_back(taken.value().id);
    clock.advance(std::chrono::minutes(30));
  }
  // At 15:30 the last two hours hold 13:30 … 15:30, the last of the day among them.
  ASSERT_TRUE(store->set("qelm:cur", "p7.js"));
  ids.push_back(keeper.take("ecriture").value().id);
  std::vector<std::string> expected;
  for (int i : {7, 6, 5, 4, 3}) expected.push_back(ids[i]);
  std::vector<std::string> kept;
  for (const auto& s : keeper.snapshots()) kept.push_back(s.id);
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(dir.count(".sauvegarde"), 5u);

  // Three days later only the day's last and the new one remain.
  clock.advance(std::chrono::hours(72));
  ASSERT_TRUE(store->set("qelm:cur", "p8.js"));
  auto later = keeper.take("ouverture").value().id;
  kept.clear();
  for (const auto& s : keeper.snapshots()) kept.push_back(s.id);
  EXPECT_EQ(kept, (std::vector<std::string>{later, ids[7]}));
  EXPECT_EQ(dir.count(".sauvegarde"), 2u);
  // The chunks only the snapshots rotated away held went with them.
  std::set<Digest> named;
  for (const auto& s : keeper.snapshots())
    for (const auto& d : chunksOf(manifestOf(dir.manifest(s.id)))) named.insert(d);
  EXPECT_EQ(dir.objectFiles().size(), named.size());
}

TEST_F(Keeper, ShortDiskRemovesTheOldestBeyondTheNewestThree) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  auto options = withClock(clock);
  // The disk holds room for a new snapshot only while at most four are kept.
  options.freeSpace = [&](const fs::path&) -> std::uintmax_t {
    return dir.count(".sauvegarde") <= 4 ? 1ull << 40 : 0;
  };
  SnapshotKeeper keeper(dir.workspace(), options);
  std::vector<std::string> ids;
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(store->set("qelm:cur", "p" + std::to_string(i) + ".js"));
    auto taken = keeper.take("demande");
    ASSERT_TRUE(taken) << i;
    ids.push_back(taken.value().id);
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
  EXPECT_EQ(refused.error().code, tessaryn::ErrorCode::snapshotNoSpace);
  kept.clear();
  for (const auto& s : full.snapshots()) kept.push_back(s.id);
  EXPECT_EQ(kept, (std::vector<std::string>{ids[6], ids[5], ids[4]}));
  EXPECT_EQ(dir.count(".sauvegarde"), 3u);
  EXPECT_EQ(full.takeNotices(), (std::vector<Notice>{Notice::SpaceFreed, Notice::NoSpace}));
}

TEST_F(Keeper, CancelledCopyLeavesNothing) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", novel(40, 20000)}});
  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  // Cut short once a few chunks are written.
  auto taken = keeper.take("fermeture", [&] { return dir.objectFiles().size() >= 3; });
  EXPECT_EQ(taken.error().code, tessaryn::ErrorCode::snapshotCancelled);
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
  ASSERT_TRUE(keeper.take("ouverture"));
  EXPECT_FALSE(keeper.changedSinceSnapshot());
  ASSERT_TRUE(store->set("qelm:cur", "b.js"));
  EXPECT_TRUE(keeper.changedSinceSnapshot());
}

// The snapshot taken before a conversion holds projects stored whole: it
// lists them and gives them back as they were.
TEST_F(Keeper, ASnapshotOfTheOlderLayoutListsAndGivesBackItsProjects) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  const std::string old = cards("ancien", 3, 5);
  ASSERT_TRUE(store->set(std::string(keys::kIndex), R"([{"name":"Ancien","file":"ancien.js"}])"));
  ASSERT_TRUE(store->set(keys::oldProjectKey("ancien.js"), old));
  ASSERT_TRUE(store->set(keys::oldProjectKey("seul.js"), cards("seul", 1, 2)));
  SnapshotKeeper keeper(dir.workspace(), withClock(clock));
  auto taken = keeper.take("conversion");
  ASSERT_TRUE(taken) << taken.error();
  ASSERT_EQ(taken.value().projects.size(), 2u);
  EXPECT_EQ(taken.value().projects[0].name, "Ancien");
  EXPECT_EQ(taken.value().projects[0].cards, 3u);
  EXPECT_FALSE(taken.value().projects[1].indexed);
  auto copy = keeper.readProject(taken.value().id, "ancien.js");
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(copy.value().value, old);
}
