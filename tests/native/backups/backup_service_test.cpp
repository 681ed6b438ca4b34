/*
 * Runs a real BackupService on a temporary workspace folder and checks when snapshots are taken,
 * what the page's JSON requests are answered, and what becomes of damaged snapshots. Apart from
 * the last test, time moves only through a fake clock, and polling is done by hand. Requests are
 * answered by callback, so the helpers block on a promise to make each one read like a plain call.
 * Most tests wait for the service to be idle after building it, which lets the start-up snapshot
 * end before anything is counted. The option hooks hold up, spoil or count the work under way.
 */
#include "backup_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>
#include <nlohmann/json.hpp>

#include "backup_fixture.h"
#include "backup_ops.h"
#include "backup_texts.h"
#include "store_writer.h"

using namespace tessaryn;
using namespace tessaryn::backups;
using namespace backup_test;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Ticks only when the test says so; replies run on the service's thread.
ServiceOptions manual(const FakeClock& clock) {
  ServiceOptions o;
  o.keeper.clock = clock.fn();
  // A day is far longer than a test runs, so the timed polling stays out of the way and a test
  // calls poll() itself.
  o.pollInterval = std::chrono::hours(24);
  return o;
}

std::vector<Snapshot> listed(BackupService& service) {
  std::promise<std::vector<Snapshot>> p;
  // The callback refers to the local promise, so the blocking get() below is what keeps it alive
  // until the reply has come.
  service.list([&](const std::vector<Snapshot>& s) { p.set_value(s); });
  return p.get_future().get();
}

json call(BackupService& service, const host::Request& request) {
  std::promise<std::string> p;
  auto f = p.get_future();
  handleBackupOp(service, request, [&](std::string text) { p.set_value(std::move(text)); });
  // A reply that is not JSON makes parse throw, which fails the test that asked.
  return json::parse(f.get());
}

class Service : public ::testing::Test {
 protected:
  // Local times worked out from the fake clock would otherwise depend on the machine's zone; tzset
  // makes the C library take up the new value.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

}  // namespace

TEST_F(Service, SnapshotAtStartThenThirtyMinutesAfterTheFirstWrite) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 3, 10)}});
  BackupService service(dir.workspace(), manual(clock));
  ASSERT_TRUE(service.waitIdle(10s));
  auto start = listed(service);
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].reason, "ouverture");

  // One step of the test: time passes, the service looks once, and its work is over before the
  // snapshots are counted.
  auto pollAfter = [&](std::chrono::minutes by) {
    clock.advance(by);
    service.poll();
    EXPECT_TRUE(service.waitIdle(10s));
    return listed(service);
  };
  EXPECT_EQ(pollAfter(60min).size(), 1u);  // nothing written: nothing to keep
  ASSERT_TRUE(store->set("qelm:cur", "roman.js"));
  EXPECT_EQ(pollAfter(1min).size(), 1u);   // the first write is seen: the count starts
  ASSERT_TRUE(store->set("qelm:lang", "en"));
  EXPECT_EQ(pollAfter(28min).size(), 1u);  // more writing does not restart it
  // The poll at minute 61 saw the first write, the next one came 28 minutes later, and these 2
  // complete the 30. Had the second write restarted the count, nothing would be due yet.
  auto after = pollAfter(2min);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].reason, "ecriture");
  EXPECT_EQ(after[0].at, clock.fn()());
  // Two more hours without a write add nothing: the snapshot just taken already covers both
  // writes.
  EXPECT_EQ(pollAfter(120min).size(), 2u);
}

TEST_F(Service, RequestedSnapshotHoldsEveryWriteSentBeforeIt) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  // This store is only there to create the workspace file; the writer opens one of its own.
  store.reset();
  // The last argument runs whatever it is handed at once, on the calling thread, so the test needs
  // no event loop.
  auto writer = std::make_unique<host::StoreWriter>(openStore(dir.workspace()), tessaryn::Error{},
                                                    [](std::function<void()> fn) { fn(); });
  auto options = manual(clock);
  // Gives the writer's queue up to five seconds to empty. Without this wait the snapshot could be
  // read before the project queued just ahead of the request is committed.
  options.settle = [&] { writer->waitIdle(5s); };
  BackupService service(dir.workspace(), options);
  ASSERT_TRUE(service.waitIdle(10s));

  // The page stores a project and at once asks for a snapshot before deleting it.
  const std::string novel = cards("roman", 30, 400);
  writer->enqueue(store::Op::set("qelm:idx", R"([{"name":"Roman","file":"roman.js"}])"), {});
  writer->enqueue(store::layoutOf("roman.js", novel)->ops, {});
  // Sets the requested snapshot apart in time from the start-up one, so that newest first has one
  // possible order below.
  clock.advance(5s);
  json taken = call(service, {{"op", "backup.take"}, {"reason", "suppression-projet"}});
  ASSERT_TRUE(taken["ok"]) << taken.dump();
  EXPECT_EQ(taken["snapshot"]["reason"], "suppression-projet");
  ASSERT_EQ(taken["snapshot"]["projects"].size(), 1u);
  EXPECT_EQ(taken["snapshot"]["projects"][0]["name"], "Roman");
  // 12000, the sum of the counts of 400 stored with each of the 30 cards.
  EXPECT_EQ(taken["snapshot"]["projects"][0]["words"], 30 * 400);

  // Erasing the order is enough to delete the project, since assembleProject returns nothing
  // without one. The copy asked for next must therefore come from the snapshot and not depend on
  // the live store.
  writer->enqueue(store::Op::erase(keys::orderKey("roman.js")), {});
  json copy = call(service, {{"op", "backup.project"}, {"id", taken["snapshot"]["id"].get<std::string>()}, {"file", "roman.js"}});
  ASSERT_TRUE(copy["ok"]) << copy.dump().substr(0, 300);
  EXPECT_EQ(copy["value"], asRead("roman.js", novel));
  EXPECT_EQ(copy["name"], "Roman");
  EXPECT_TRUE(copy["notes"].is_null());
  EXPECT_EQ(copy["at"], taken["snapshot"]["at"]);

  json list = call(service, {{"op", "backup.list"}});
  ASSERT_EQ(list["snapshots"].size(), 2u);
  EXPECT_EQ(list["snapshots"][0]["id"], taken["snapshot"]["id"]);  // newest first
  EXPECT_EQ(list["snapshots"][1]["reason"], "ouverture");
  // The start-up snapshot was taken while the workspace was still empty.
  EXPECT_TRUE(list["snapshots"][1]["projects"].empty());
  // The service is finished before the writer goes, because its settle hook reaches through the
  // writer pointer that the next line empties.
  service.finish(5s);
  writer.reset();
}

TEST_F(Service, PageInputIsChecked) {
  Folder dir;
  FakeClock clock;
  // Creates the workspace file; the returned store is closed again at the end of the statement.
  openStore(dir.workspace());
  BackupService service(dir.workspace(), manual(clock));
  // A path that climbs out, a well-formed id with a path behind it, an empty id and one cut short:
  // each must get the same answer as an id that no snapshot has.
  for (const char* id : {"../workspace", "atelier-20250314-120000-000/../../x", "", "atelier-2025"}) {
    json reply = call(service, {{"op", "backup.project"}, {"id", id}, {"file", "roman.js"}});
    EXPECT_FALSE(reply["ok"]) << id;
    EXPECT_EQ(reply["error"]["code"], "snapshotUnknown");
  }
  // The next three requests lack the file, name a well-formed id that was never taken, and lack
  // every argument.
  EXPECT_FALSE(call(service, {{"op", "backup.project"}, {"id", "atelier-20250314-120000-000"}})["ok"]);
  EXPECT_FALSE(call(service, {{"op", "backup.project"}, {"id", "atelier-20990314-120000-000"}, {"file", "a.js"}})["ok"]);
  EXPECT_FALSE(call(service, {{"op", "backup.restore"}})["ok"]);
  // A reason that is not a short word of the page's own is a plain request.
  clock.advance(1s);
  ASSERT_TRUE(openStore(dir.workspace())->set("qelm:cur", "roman.js"));
  // The unfit reason does not refuse the request: the snapshot is taken and carries the standard
  // reason instead.
  json taken = call(service, {{"op", "backup.take"}, {"reason", "<img src=x>"}});
  ASSERT_TRUE(taken["ok"]);
  EXPECT_EQ(taken["snapshot"]["reason"], "demande");
}

TEST_F(Service, EachNoticeIsToldOnce) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 20, 300)}});
  auto options = manual(clock);
  // Cuts every file the hook is given to half its size, so that reading it back finds it damaged,
  // at the start and on request alike.
  options.keeper.afterWrite = [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); };
  BackupService service(dir.workspace(), options);
  ASSERT_TRUE(service.waitIdle(10s));
  EXPECT_EQ(call(service, {{"op", "backup.notices"}})["notices"],
            json::array({noticeText(Notice::SnapshotDamaged)}));
  clock.advance(1s);
  // This failure is told in the reply itself; the notice was handed out above and must not come a
  // second time.
  json taken = call(service, {{"op", "backup.take"}});
  EXPECT_FALSE(taken["ok"]);
  EXPECT_EQ(taken["error"]["code"], "snapshotReadBackDamaged") << taken;
  EXPECT_EQ(call(service, {{"op", "backup.notices"}})["notices"], json::array());
  // files() lists subfolders as well, so neither a spoilt snapshot nor a folder of chunks may
  // remain.
  EXPECT_TRUE(dir.files().empty());
}

TEST_F(Service, WhatTheFolderHeldIsToldWhileTheStartSnapshotIsUnderWay) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 20, 300)}});
  std::string badId;
  {
    // A keeper used directly makes a sound snapshot before any service exists; it is then cut in
    // half on disk for the service to find at its start.
    KeeperOptions keeper;
    keeper.clock = clock.fn();
    badId = SnapshotKeeper(dir.workspace(), keeper).take("test").value().id;
  }
  // Damaged on the disk.
  auto bad = dir.snapshots() / (badId + ".sauvegarde");
  fs::resize_file(bad, fs::file_size(bad) / 2);
  clock.advance(1s);
  ASSERT_TRUE(store->set("qelm:cur", "roman.js"));

  auto options = manual(clock);
  // reached tells the test that the hook was entered, and release lets the hook go on. The future
  // is shared because the hook may be called several times and each call waits on it.
  std::promise<void> reached, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> once{false};
  options.keeper.afterWrite = [&](const fs::path&) {
    // A promise can be set only once and throws the second time, so only the first call of the
    // hook sets it.
    if (!once.exchange(true)) reached.set_value();
    released.wait();
  };
  BackupService service(dir.workspace(), options);
  reached.get_future().wait();  // the start-up snapshot is written, not yet checked
  // Asked while the start-up snapshot is still held in the hook: the answer must not wait for that
  // snapshot to end.
  EXPECT_EQ(call(service, {{"op", "backup.notices"}})["notices"],
            json::array({noticeText(Notice::SnapshotDamaged)}));
  auto before = listed(service);
  ASSERT_EQ(before.size(), 1u);  // listed as damaged, never offered
  EXPECT_TRUE(before[0].damaged);
  EXPECT_EQ(before[0].id, badId);
  json page = call(service, {{"op", "backup.list"}});
  EXPECT_EQ(page["snapshots"][0]["damaged"], true);
  release.set_value();
  ASSERT_TRUE(service.waitIdle(10s));
  // A damaged snapshot is refused under its own code, distinct from the one for an unknown id.
  json refused = call(service, {{"op", "backup.project"}, {"id", badId}, {"file", "roman.js"}});
  EXPECT_FALSE(refused["ok"]);
  EXPECT_EQ(refused["error"]["code"], "snapshotDamaged") << refused;
  auto after = listed(service);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_FALSE(after[0].damaged);
  EXPECT_TRUE(after[1].damaged);
  EXPECT_EQ(call(service, {{"op", "backup.notices"}})["notices"], json::array());
}

// A page that asks at start, before the start-up snapshot has been tried,
// still hears that there was no room for it.
TEST_F(Service, ANoticeOfTheStartSnapshotReachesAPageThatAskedBeforeItsEnd) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 2, 30)}});
  auto options = manual(clock);
  // Asks for 2^60 bytes to be spare, one exbibyte, so the start-up snapshot fails for lack of room
  // on any ordinary disk.
  options.keeper.spareBytes = std::uintmax_t(1) << 60;  // never room enough
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  options.settle = [released] { released.wait(); };  // the store's writes are still going on
  BackupService service(dir.workspace(), options);
  // Without "wait" the answer comes at once, and it is empty because the snapshot has not been
  // tried yet.
  EXPECT_EQ(call(service, {{"op", "backup.notices"}})["notices"], json::array());
  std::promise<std::string> answered;
  auto later = answered.get_future();
  handleBackupOp(service, {{"op", "backup.notices"}, {"wait", true}},
                 [&](std::string text) { answered.set_value(std::move(text)); });
  // A timeout is the wanted result here: the waiting request stays unanswered for as long as
  // settle is blocked.
  EXPECT_EQ(later.wait_for(100ms), std::future_status::timeout) << "answered before the snapshot was tried";
  release.set_value();
  EXPECT_EQ(json::parse(later.get())["notices"], json::array({noticeText(Notice::NoSpace)}));
}

TEST_F(Service, ClosingTakesALastSnapshotOnlyAfterWrites) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  storeProjects(*store, {{"roman.js", cards("roman", 3, 10)}});
  {
    BackupService service(dir.workspace(), manual(clock));
    ASSERT_TRUE(service.waitIdle(10s));
    clock.advance(10min);
    service.finish(10s);
  }
  EXPECT_EQ(dir.count(".sauvegarde"), 1u);  // nothing written since the start
  {
    BackupService service(dir.workspace(), manual(clock));
    ASSERT_TRUE(service.waitIdle(10s));
    // Written after the start-up check, so only the closing snapshot can hold the fourth card.
    ASSERT_TRUE(setProject(*store, "roman.js", cards("roman", 4, 10)));
    clock.advance(10min);
    service.finish(10s);
  }
  BackupService service(dir.workspace(), manual(clock));
  ASSERT_TRUE(service.waitIdle(10s));
  auto all = listed(service);
  // Three starts and two closings leave two snapshots: the first opening and the closing that
  // followed the write.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].reason, "fermeture");  // the start that followed found the same values
  EXPECT_EQ(all[0].projects[0].cards, 4u);
}

TEST_F(Service, ClosingIsBounded) {
  Folder dir;
  FakeClock clock;
  auto store = openStore(dir.workspace());
  // 60 cards of 6000 words make 360,000 words, enough work for the start-up snapshot to last.
  storeProjects(*store, {{"roman.js", cards("roman", 60, 6000)}});
  auto options = manual(clock);
  // The start-up snapshot is still under way when the window closes: it is abandoned.
  {
    BackupService service(dir.workspace(), options);
    service.finish(0ms);
  }
  // Checked after the block, once the service is destroyed: a snapshot given up midway must leave
  // no partial file behind.
  for (const auto& f : dir.files()) EXPECT_FALSE(f.ends_with(".part")) << f;
}

// A session that changes nothing writes no snapshot, at its start or at its
// close, and decides so without reading the workspace; any change, whoever
// makes it, still gets one.
TEST_F(Service, SessionsWithoutChangeTakeNoSnapshotAndReadNothing) {
  enum class Between { Nothing, SameValuesWrittenAgain, AnotherProgramWrites, HeldStateLost, HeldStateGarbled, OtherWorkspaceFile, NewestDamaged, NewestChunkSpoilt };
  enum class During { Nothing, Writes };
  struct Case {
    const char* name;
    Between between;
    During during;
    size_t wholeReads;     // in the third session
    size_t newSnapshots;   // in the third session
    const char* newestReason;
  };
  // Reads and snapshots are counted apart. With the record lost, the workspace has to be read
  // once, but the values prove equal, so the row expects 1 read and 0 snapshots. With a write
  // during the session, the start reads nothing and the close reads once and keeps one.
  const Case cases[] = {
      {"nothing changed", Between::Nothing, During::Nothing, 0, 0, "ouverture"},
      {"nothing changed, then a write", Between::Nothing, During::Writes, 1, 1, "fermeture"},
      {"the same values written again", Between::SameValuesWrittenAgain, During::Nothing, 0, 0, "ouverture"},
      {"written while the app was closed", Between::AnotherProgramWrites, During::Nothing, 1, 1, "ouverture"},
      {"record of the held state lost", Between::HeldStateLost, During::Nothing, 1, 0, "ouverture"},
      {"record of the held state garbled", Between::HeldStateGarbled, During::Nothing, 1, 0, "ouverture"},
      {"another workspace file, same count", Between::OtherWorkspaceFile, During::Nothing, 1, 1, "ouverture"},
      {"newest snapshot damaged", Between::NewestDamaged, During::Nothing, 1, 1, "ouverture"},
      {"a chunk of the newest spoilt, found by the full check", Between::NewestChunkSpoilt, During::Nothing, 1, 1, "ouverture"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Folder dir;
    FakeClock clock;
    auto store = openStore(dir.workspace());
    storeProjects(*store, {{"roman.js", cards("roman", 3, 10)}});
    // The count is atomic because the hook may run on a thread of the service while the test reads
    // it.
    auto reads = std::make_shared<std::atomic<size_t>>(0);
    auto options = manual(clock);
    options.keeper.beforeRead = [reads] { ++*reads; };
    // One life of the app: start, whatever the caller does meanwhile, ten minutes, close. The
    // count of reads starts again at zero each time.
    auto session = [&](auto during) {
      *reads = 0;
      BackupService service(dir.workspace(), options);
      EXPECT_TRUE(service.waitIdle(10s));
      during();
      clock.advance(10min);
      service.finish(10s);
    };
    session([] {});  // the first snapshot
    session([] {});
    ASSERT_EQ(dir.count(".sauvegarde"), 1u);
    ASSERT_EQ(*reads, 0u);
    auto before = dir.files();

    switch (test.between) {
      case Between::Nothing: break;
      case Between::SameValuesWrittenAgain: storeProjects(*store, {{"roman.js", cards("roman", 3, 10)}}); break;
      case Between::AnotherProgramWrites: ASSERT_TRUE(store->set("qelm:lang", "en")); break;
      case Between::HeldStateLost: fs::remove(dir.snapshots() / "dernier-etat.json"); break;
      // The closing brace is missing, so this does not parse. The temporary stream is closed at
      // the end of the statement, which puts the text on disk before the next session.
      case Between::HeldStateGarbled: std::ofstream(dir.snapshots() / "dernier-etat.json") << "{\"change\":\"x\""; break;
      case Between::OtherWorkspaceFile: {
        // The same values and as many writes, in a file of its own.
        store.reset();
        fs::remove(dir.workspace());
        // The side files belong to the database just removed and must not be met by the new one
        // under the same name.
        fs::remove(fs::path(dir.workspace()) += "-wal");
        fs::remove(fs::path(dir.workspace()) += "-shm");
        store = openStore(dir.workspace());
        // Eleven words a card where there were ten: the number of writes matches the old file's
        // but the content does not, so a new snapshot is expected.
        storeProjects(*store, {{"roman.js", cards("roman", 3, 11)}});
        break;
      }
      case Between::NewestDamaged: {
        // The list is sorted, and a name in "atelier-" comes before "dernier-etat.json" and
        // "objets", so the first entry is the snapshot; its stem is the id.
        auto id = fs::path(before.front()).stem().string();
        std::ofstream(dir.manifest(id), std::ios::trunc) << "{";
        break;
      }
      case Between::NewestChunkSpoilt: {
        // Same size, other bytes: only reading it whole tells.
        auto chunk = dir.objectFiles().front();
        // The size is taken first, because opening the file with trunc empties it.
        auto size = fs::file_size(chunk);
        std::ofstream(chunk, std::ios::binary | std::ios::trunc) << std::string(size, '\x5a');
        break;
      }
    }
    size_t startReads = 0;
    session([&] {
      // Kept between start and close, to tell the reads of the start from the session's total.
      startReads = *reads;
      if (test.during == During::Writes) {
        ASSERT_TRUE(store->set("qelm:ovr:roman.js", cards("roman", 4, 10)));
      }
    });
    EXPECT_EQ(*reads, test.wholeReads);
    EXPECT_LE(startReads, test.wholeReads);
    size_t kept = dir.count(".sauvegarde");
    const bool setAside = test.between == Between::NewestDamaged || test.between == Between::NewestChunkSpoilt;
    // A snapshot set aside leaves the count while its replacement joins it: 1 - 1 + 1 = 1.
    // Otherwise the first one stays and new ones add up.
    EXPECT_EQ(kept, setAside ? 1u : 1u + test.newSnapshots);  // the damaged one is set aside
    if (test.newSnapshots == 0) {
      // The names were listed before the change, so a record that was removed must be back as
      // well.
      EXPECT_EQ(dir.files(), before);
    }

    // The session after that one changes nothing again: it reads nothing.
    session([] {});
    // The third session must therefore have left a usable record of the state, even where it found
    // none.
    EXPECT_EQ(*reads, 0u);
    EXPECT_EQ(dir.count(".sauvegarde"), kept);
    BackupService service(dir.workspace(), options);
    ASSERT_TRUE(service.waitIdle(10s));
    auto all = listed(service);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].reason, test.newestReason);
    EXPECT_FALSE(all[0].damaged);
  }
}

// Nobody polls: the writer tells of its commits, the writing snapshot
// follows once the interval has passed, and without writes none comes.
TEST_F(Service, TheWriterTellsOfItsCommitsAndTheWritingSnapshotFollows) {
  Folder dir;
  auto writer = std::make_unique<host::StoreWriter>(openStore(dir.workspace()), tessaryn::Error{},
                                                    [](std::function<void()> fn) { fn(); });
  ServiceOptions options;  // the real clock, no polling
  options.writingInterval = 300ms;
  options.settle = [&] { writer->waitIdle(5s); };
  BackupService service(dir.workspace(), options);
  // Links the two objects: each commit the writer reports reaches the service, which has no other
  // way here to learn of it promptly.
  writer->onCommitted([&] { service.written(); });
  ASSERT_TRUE(service.waitIdle(10s));
  auto reasons = [&] {
    std::vector<std::string> out;
    for (const auto& s : listed(service)) out.push_back(s.reason);
    return out;
  };
  // Twice the writing interval, long enough for an unwanted snapshot to show itself.
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(reasons(), std::vector<std::string>{"ouverture"}) << "nothing written, nothing kept";

  writer->enqueue(store::Op::set("qelm:ovr:roman.js", cards("roman", 3, 10)), {});
  writer->enqueue(store::Op::set("qelm:lang", "en"), {});
  // Looks again every 20 ms for up to ten seconds, so a slow machine does not fail the test and a
  // fast one does not wait.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (reasons().size() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(reasons(), (std::vector<std::string>{"ecriture", "ouverture"}));
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(reasons().size(), 2u) << "one snapshot for those writes";

  // The same value stored again is no change: no snapshot follows it.
  writer->enqueue(store::Op::set("qelm:lang", "en"), {});
  ASSERT_TRUE(writer->waitIdle(5s));
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(reasons().size(), 2u);
  // The callback is dropped first so that no commit reaches a finished service; the writer goes
  // last because settle still needs it during finish().
  writer->onCommitted({});
  service.finish(5s);
  writer.reset();
}
