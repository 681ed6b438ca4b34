/*
 * Drives host::Bridge through handleMessage with JSON requests and checks both the JSON replies
 * and what is left on disk. Fixture joins a real store and its StoreWriter, in a temporary folder,
 * to services that name a Downloads folder and record links instead of opening them. call turns a
 * request into text; send passes text on and blocks until the reply arrives, so a test's requests
 * run strictly one after another. Refusals are mostly checked by their code and detail, which the
 * page receives as data.
 */
#include "bridge.h"
#include "url_opener.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <glib.h>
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

  // With storeOpens false the writer gets a null store along with the diskFull error, which is
  // then the reason given for refused writes.
  explicit Fixture(bool storeOpens = true) {
    dir = fs::temp_directory_path() / ("tessaryn-bridge-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::unique_ptr<store::KvStore> db;
    store::Opening opening;
    if (storeOpens) db = store::KvStore::open(dir / "ws.db", opening);
    // The second function runs whatever it is handed at once, on the thread that calls it, so
    // replies need no main loop here.
    writer = std::make_unique<host::StoreWriter>(std::move(db), tessaryn::Error{tessaryn::ErrorCode::diskFull},
                                                 [](std::function<void()> fn) { fn(); });
    host::BridgeServices services{[this] { return dir / "Downloads"; },
                                  [this](const std::string& url) -> tessaryn::Status {
                                    // The real address filter decides, and an address it accepts
                                    // is noted in opened. A test can thus count what would have
                                    // been opened without starting a program.
                                    if (!host::isOpenableUrl(url)) return tessaryn::ErrorCode::addressRefused;
                                    opened.push_back(url);
                                    return tessaryn::Status::success();
                                  }};
    bridge = std::make_unique<host::Bridge>(*writer, services);
  }
  ~Fixture() {
    // The database is closed before its folder is deleted. A test may have reset the writer
    // already; a second reset does nothing.
    writer.reset();
    fs::remove_all(dir);
  }

  json call(const host::Request& request) { return send(request.dump()); }

  // A message as the page sends it: one JSON text.
  json send(const std::string& text) {
    std::promise<std::string> reply;
    auto answer = reply.get_future();
    bridge->handleMessage(text, [&reply](std::string answerText) { reply.set_value(std::move(answerText)); });
    return json::parse(answer.get());
  }
};

}  // namespace

TEST(Bridge, StoreWritesAreCommittedBeforeTheReply) {
  Fixture f;
  EXPECT_EQ(f.call({{"op", "store.set"}, {"key", "qelm:cur"}, {"value", "roman.js"}}), json({{"ok", true}}));
  // Only the changed part travels: "[{\"t\":\"é😀\"}]" → "[{\"t\":\"éa😀b\"}]"
  EXPECT_EQ(f.call({{"op", "store.set"}, {"key", "p"}, {"value", "[{\"t\":\"é😀\"}]"}})["ok"], true);
  // Positions and lengths count UTF-16 units, as script strings do. The seven units of [{"t":"
  // come first, é is unit 7, so 8 lies just before the emoji. length is the size after the change:
  // 13 + 1 = 14.
  EXPECT_EQ(f.call({{"op", "store.splice"}, {"key", "p"}, {"at", 8}, {"remove", 0}, {"insert", "a"}, {"length", 14}})["ok"], true);
  // The inserted "a" moved the emoji to units 9 and 10, so 11 is just behind it, and the new
  // length is 15.
  EXPECT_EQ(f.call({{"op", "store.splice"}, {"key", "p"}, {"at", 11}, {"remove", 0}, {"insert", "b"}, {"length", 15}})["ok"], true);
  // Reopening the file afterwards reads what was committed, not what the writer holds in memory.
  // The bridge was built on this writer, so no request may follow.
  f.writer.reset();  // closes the database
  store::Opening opening;
  auto db = store::KvStore::open(f.dir / "ws.db", opening);
  EXPECT_EQ(db->get("qelm:cur").value_or(""), "roman.js");
  EXPECT_EQ(db->get("p").value_or(""), "[{\"t\":\"éa😀b\"}]");
}

TEST(Bridge, ASpliceThatDoesNotFitAsksForTheWholeValue) {
  Fixture f;
  ASSERT_EQ(f.call({{"op", "store.set"}, {"key", "p"}, {"value", "a😀b"}})["ok"], true);
  // "a😀b" is four UTF-16 units, with the emoji at 1 and 2. Inserting "x" without removing anything
  // makes 5, so the first case has the right length and fails on its position alone.
  struct Case {
    int at;
    int remove;
    int length;
  } cases[] = {{2, 0, 5},    // inside the surrogate pair
               {9, 0, 5},    // beyond the end
               {0, 9, 1},    // removes more than there is
               {0, 0, 99}};  // lengths disagree
  for (const auto& c : cases) {
    // The value is set anew for each case, so that a splice applied by mistake cannot change what
    // the next one starts from.
    ASSERT_EQ(f.call({{"op", "store.set"}, {"key", "p"}, {"value", "a😀b"}})["ok"], true);
    auto r = f.call({{"op", "store.splice"}, {"key", "p"}, {"at", c.at}, {"remove", c.remove}, {"insert", "x"}, {"length", c.length}});
    EXPECT_EQ(r["ok"], false) << c.at;
    EXPECT_EQ(r["resync"], true) << c.at;
    EXPECT_EQ(f.writer->store()->get("p"), "a😀b") << "a splice that does not fit never deletes";
  }
  // The numbers would fit an empty value (insert one unit at 0, length 1), yet the key does not
  // exist: a missing value is not taken for an empty one.
  auto unknown = f.call({{"op", "store.splice"}, {"key", "nope"}, {"at", 0}, {"remove", 0}, {"insert", "x"}, {"length", 1}});
  EXPECT_EQ(unknown["resync"], true);
  EXPECT_EQ(f.call({{"op", "store.splice"}, {"key", "p"}, {"at", -1}, {"remove", 0}, {"insert", "x"}, {"length", 1}})["ok"], false);
}

TEST(Bridge, RefusedWritesSayWhy) {
  Fixture f(false);
  auto reply = f.call({{"op", "store.set"}, {"key", "k"}, {"value", "v"}});
  EXPECT_EQ(reply["ok"], false);
  EXPECT_EQ(reply["error"], json({{"code", "diskFull"}})) << "a code and its detail, never a sentence";
}

TEST(Bridge, MalformedRequestsGetAnErrorReply) {
  Fixture f;
  // The first entry is a JSON null. The others lack a field, carry one of the wrong type or name
  // an unknown operation; each must end in a reply, not in an exception out of handleMessage.
  const host::Request requests[] = {
      {},
      json::array({"op", "store.set"}),
      {{"op", 3}},
      {{"op", "store.splice"}, {"key", "k"}, {"at", "0"}, {"remove", 0}, {"insert", "x"}, {"length", 1}},
      {{"op", "store.set"}, {"key", "k"}},
      {{"op", "store.remove"}},
      {{"op", "download.save"}, {"name", "a.json"}},
      {{"op", "download.save"}, {"name", "a.bin"}, {"base64", "@@not base64@@"}},
      {{"op", "url.open"}},
      {{"op", "shell.exec"}, {"cmd", "rm -rf /"}},
  };
  for (const auto& r : requests) EXPECT_EQ(f.call(r)["ok"], false) << r.dump();
  // The last two texts are valid JSON but not objects, so parsing alone does not make a message
  // acceptable.
  for (const char* text : {"", "{", "not json", "[1,2]", "\"op\""}) EXPECT_EQ(f.send(text)["ok"], false) << text;
}

TEST(Bridge, PageTextInAReplyStaysText) {
  Fixture f;
  // Pasted into a script as it is, this text would end a string, a call and the script element.
  // The reply must carry it back unchanged as the detail.
  std::string hostile = "\"});alert(1);//\u2028</script>";
  auto reply = f.call({{"op", hostile}});
  EXPECT_EQ(reply["error"], json({{"code", "unknownOperation"}, {"detail", hostile}}));
}

TEST(Bridge, DownloadsLandInTheDownloadsFolderOnly) {
  Fixture f;
  // Only the last part of the suggested name is kept, so the "../" steps do not lead out of the
  // folder.
  auto text = f.call({{"op", "download.save"}, {"name", "../../évasion.json"}, {"text", "{\"a\":1}"}});
  ASSERT_EQ(text["ok"], true);
  EXPECT_EQ(fs::path(text["path"].get<std::string>()), f.dir / "Downloads" / "évasion.json");
  auto binary = f.call({{"op", "download.save"}, {"name", "livre.epub"}, {"base64", "UEsDBA=="}});
  ASSERT_EQ(binary["ok"], true);
  // Eight base64 characters with two of padding are 4 bytes, so the size shows that the decoded
  // content was written and not its text.
  EXPECT_EQ(fs::file_size(binary["path"].get<std::string>()), 4u);
}

TEST(Bridge, TextFoldersAreZippedWithPlainEntryNamesOnly) {
  Fixture f;
  json files = {{{"name", "01-un.md"}, {"text", "# Un\n"}}, {{"name", "02-deux.md"}, {"text", "# Deux\n"}}};
  auto saved = f.call({{"op", "download.zip"}, {"name", "roman.zip"}, {"files", files}});
  ASSERT_EQ(saved["ok"], true) << saved.dump();
  std::ifstream in(saved["path"].get<std::string>(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // These four bytes open the header of a zip file's first entry. Finding an entry's text as it
  // was also shows that it is stored uncompressed.
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_NE(bytes.find("02-deux.md"), std::string::npos);
  EXPECT_NE(bytes.find("# Deux\n"), std::string::npos);
  // Where a single download has its name cleaned up, an archive is refused as a whole if one entry
  // has a path, a leading dot, a backslash or no name.
  for (const char* bad : {"../x.md", "a/b.md", ".hidden", "", "c:\\x"}) {
    json one = {{{"name", bad}, {"text", "x"}}};
    auto refused = f.call({{"op", "download.zip"}, {"name", "z.zip"}, {"files", one}});
    json expected = {{"code", "entryNameRefused"}};
    if (*bad) expected["detail"] = bad;  // an empty detail is not sent
    EXPECT_EQ(refused["ok"], false) << bad;
    EXPECT_EQ(refused["error"], expected) << bad;
  }
  // Two entries of the same name are refused too, and the detail says which name.
  json twice = {{{"name", "a.md"}, {"text", "x"}}, {{"name", "a.md"}, {"text", "y"}}};
  EXPECT_EQ(f.call({{"op", "download.zip"}, {"name", "z.zip"}, {"files", twice}})["error"],
            json({{"code", "entryNameRefused"}, {"detail", "a.md"}}));
  EXPECT_EQ(f.call({{"op", "download.zip"}, {"name", "z.zip"}, {"files", json::array()}})["error"],
            json({{"code", "incompleteRequest"}, {"detail", "download.zip"}}));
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

TEST(Bridge, BooksAreWrittenIntoDownloadsAndManuscriptsReadBack) {
  Fixture f;
  json model = {{"format", "docx"},
                {"title", "Le Livre"},
                {"author", "A. Autrice"},
                {"blocks",
                 {{{"t", "title"}, {"x", "Le Livre"}},
                  {{"t", "h1"}, {"x", "Chapitre 1"}},
                  {{"t", "p"}, {"runs", {{{"t", "Il était "}, {"b", false}, {"i", false}}, {{"t", "une fois"}, {"b", true}, {"i", false}}}}}}}};
  // The model travels as JSON text inside the JSON message, so it is encoded twice.
  auto written = f.call({{"op", "book.write"}, {"model", model.dump()}});
  ASSERT_EQ(written["ok"], true) << written.dump();
  EXPECT_EQ(written["name"], "le-livre.docx");
  auto again = f.call({{"op", "book.write"}, {"model", model.dump()}});
  // The same title gives the same file name, so the second book gets a number instead of replacing
  // the first.
  EXPECT_EQ(again["name"], "le-livre (2).docx");

  std::ifstream in(written["path"].get<std::string>(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // GLib allocates the encoded text, so it is released with g_free.
  std::unique_ptr<gchar, decltype(&g_free)> b64(
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), g_free);
  auto read = f.call({{"op", "manuscript.read"}, {"name", "le-livre.docx"}, {"base64", b64.get()}});
  ASSERT_EQ(read["ok"], true) << read.dump();
  // The paragraph was written as two runs, one of them bold. Finding its whole text shows that the
  // reader joins the runs of a paragraph.
  bool found = false;
  for (const auto& p : read["paragraphs"])
    if (p["text"] == "Il était une fois") found = true;
  EXPECT_TRUE(found) << read.dump();
}

TEST(Bridge, BadBooksAndManuscriptsAreRefusedWithTheReaderMessage) {
  Fixture f;
  EXPECT_EQ(f.call({{"op", "book.write"}, {"model", "{"}})["ok"], false);
  EXPECT_EQ(f.call({{"op", "book.write"}})["ok"], false);
  auto notZip = f.call({{"op", "manuscript.read"}, {"name", "x.docx"}, {"base64", "bm90IGEgemlw"}});
  EXPECT_EQ(notZip["ok"], false);
  // The payload is valid base64, so the refusal comes from reading the archive, not from decoding
  // the message.
  EXPECT_EQ(notZip["error"], json({{"code", "archiveUnreadable"}}));
  EXPECT_FALSE(fs::exists(f.dir / "Downloads" / "projet.epub"));
}
