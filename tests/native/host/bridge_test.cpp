#include "bridge.h"
#include "url_opener.h"

#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace tessaryn;

namespace {

struct Fixture {
  fs::path dir;
  std::vector<std::string> opened;
  std::unique_ptr<host::StoreWriter> writer;
  std::unique_ptr<host::Bridge> bridge;

  explicit Fixture(bool storeOpens = true) {
    dir = fs::temp_directory_path() / ("tessaryn-bridge-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    store::Status status = store::Status::failure("le disque est plein");
    std::unique_ptr<store::KvStore> db;
    if (storeOpens) db = store::KvStore::open(dir / "ws.db", status);
    writer = std::make_unique<host::StoreWriter>(std::move(db), status, [](std::function<void()> fn) { fn(); });
    host::BridgeServices services{[this] { return dir / "Downloads"; },
                                  [this](const std::string& url, std::string& error) {
                                    if (!host::isOpenableUrl(url)) {
                                      error = "adresse refusée";
                                      return false;
                                    }
                                    opened.push_back(url);
                                    return true;
                                  }};
    bridge = std::make_unique<host::Bridge>(*writer, services);
  }
  ~Fixture() {
    writer.reset();
    fs::remove_all(dir);
  }

  json call(const host::Request& request) {
    std::promise<std::string> reply;
    auto answer = reply.get_future();
    bridge->handle(request, [&reply](std::string text) { reply.set_value(std::move(text)); });
    return json::parse(answer.get());
  }
};

}  // namespace

TEST(Bridge, StoreWritesAreCommittedBeforeTheReply) {
  Fixture f;
  EXPECT_EQ(f.call({{"op", "store.set"}, {"key", "qelm:cur"}, {"value", "roman.js"}}), json({{"ok", true}}));
  f.writer.reset();  // closes the database
  store::Status status;
  auto db = store::KvStore::open(f.dir / "ws.db", status);
  EXPECT_EQ(db->get("qelm:cur").value_or(""), "roman.js");
}

TEST(Bridge, RefusedWritesSayWhy) {
  Fixture f(false);
  auto reply = f.call({{"op", "store.set"}, {"key", "k"}, {"value", "v"}});
  EXPECT_EQ(reply["ok"], false);
  EXPECT_EQ(reply["error"], "le disque est plein");
}

TEST(Bridge, MalformedRequestsGetAnErrorReply) {
  Fixture f;
  const host::Request requests[] = {
      {},
      {{"op", "store.set"}, {"key", "k"}},
      {{"op", "store.remove"}},
      {{"op", "download.save"}, {"name", "a.json"}},
      {{"op", "download.save"}, {"name", "a.bin"}, {"base64", "@@not base64@@"}},
      {{"op", "url.open"}},
      {{"op", "shell.exec"}, {"cmd", "rm -rf /"}},
  };
  for (const auto& r : requests) EXPECT_EQ(f.call(r)["ok"], false);
}

TEST(Bridge, PageTextInAReplyStaysText) {
  Fixture f;
  std::string hostile = "\"});alert(1);//\u2028</script>";
  auto reply = f.call({{"op", hostile}});
  EXPECT_EQ(reply["error"], "opération inconnue : " + hostile);
}

TEST(Bridge, DownloadsLandInTheDownloadsFolderOnly) {
  Fixture f;
  auto text = f.call({{"op", "download.save"}, {"name", "../../évasion.json"}, {"text", "{\"a\":1}"}});
  ASSERT_EQ(text["ok"], true);
  EXPECT_EQ(fs::path(text["path"].get<std::string>()), f.dir / "Downloads" / "évasion.json");
  auto binary = f.call({{"op", "download.save"}, {"name", "livre.epub"}, {"base64", "UEsDBA=="}});
  ASSERT_EQ(binary["ok"], true);
  EXPECT_EQ(fs::file_size(binary["path"].get<std::string>()), 4u);
}

TEST(Bridge, OnlyWebMailAndPhoneLinksAreOpened) {
  Fixture f;
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {{"https://fr.example.org/wiki/X", true}, {"http://a.b", true},       {"mailto:a@b.c", true},
               {"tel:+33123", true},                     {"HTTPS://A.B", true},      {"javascript:alert(1)", false},
               {"file:///etc/passwd", false},            {"tessaryn://app/", false}, {"not a url", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(f.call({{"op", "url.open"}, {"url", c.url}})["ok"], c.opens) << c.url;
  EXPECT_EQ(f.opened.size(), 5u);
}
