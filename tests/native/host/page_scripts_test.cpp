/*
 * Runs the scripts meant for the page in a bare JavaScriptCore context and asks the engine what
 * they left behind. The store scripts set __tessarynStore, a list of key and value pairs, and
 * __tessarynNotices; the handover script, which reads an open store, also names in __tessarynLater
 * the keys whose values are not sent yet. A bare context has no window, so every test defines one
 * before it runs a script.
 */
#include "page_scripts.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace {

struct Js {
  JSCContext* ctx = jsc_context_new();
  ~Js() { g_object_unref(ctx); }
  std::string eval(const std::string& code) {
    JSCValue* v = jsc_context_evaluate(ctx, code.c_str(), static_cast<gssize>(code.size()));
    gchar* s = jsc_value_to_string(v);
    std::string out = s ? s : "";
    g_free(s);
    g_object_unref(v);
    return out;
  }
};

}  // namespace

TEST(StoreSnapshotScript, HandsEveryValueOverExactlyAndRunsNothing) {
  // Each entry would go wrong in its own way if pasted in carelessly: "__proto__" as a key of a
  // plain object, quotes and tags that end the surrounding text, line separators, and a byte that
  // is not UTF-8.
  std::map<std::string, std::string> values = {
      {"__proto__", "kept as a key"},
      {"qelm:ovr:a.js", "[{\"t\":\"É\\u2028\"}]"},
      {"quote\"key", "\"]; globalThis.pwned = 1; [\""},
      {"html", "</script><script>globalThis.pwned = 1</script>"},
      {"seps", "a\u2028b\u2029c"},
      {"bad", "x\xFFy"},
  };
  Js js;
  js.eval("var window = globalThis;");
  js.eval(tessaryn::host::storeSnapshotScript(values, {"avis « un »"}));
  // The name would exist if any of the values had run as code.
  EXPECT_EQ(js.eval("typeof globalThis.pwned"), "undefined");
  EXPECT_EQ(js.eval("String(window.__tessarynStore.length)"), "6");
  EXPECT_EQ(js.eval("JSON.stringify(window.__tessarynNotices)"), "[\"avis « un »\"]");
  for (const auto& [key, value] : values) {
    // This value does not come back byte for byte; it is checked after the loop with its
    // replacement character.
    if (key == "bad") continue;
    std::string probe = "new Map(window.__tessarynStore).get(" + std::string("decodeURIComponent('");
    // The key is percent-encoded so that its quotes cannot break the probe. The bytes are read as
    // unsigned: a negative char would print as eight hex digits and be cut by the four-byte
    // buffer.
    for (unsigned char c : key) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      probe += buf;
    }
    probe += "'))";
    EXPECT_EQ(js.eval(probe), value) << key;
  }
  EXPECT_EQ(js.eval("new Map(window.__tessarynStore).get('bad')"), "x\xEF\xBF\xBDy");
}

TEST(LinkOpenerScript, IsValidScript) {
  Js js;
  // This window offers nothing but addEventListener. A syntax error, or a need for anything else
  // while loading, would leave listening unset.
  js.eval("var window = {addEventListener(){ globalThis.listening = true; }};");
  js.eval(tessaryn::host::linkOpenerScript());
  EXPECT_EQ(js.eval("String(globalThis.listening)"), "true");
}

TEST(StoreSnapshotScript, EveryCharacterComesThroughOrBecomesAReplacement) {
  // Malformed input gives one U+FFFD for each byte that cannot belong to a character: two for the
  // overlong form, three for the encoded surrogate, four for the value beyond the range.
  struct Case {
    const char* name;
    std::string stored;
    std::string seen;  // as the page reads it, in UTF-8
  } cases[] = {
      {"ascii", "plain \\ \"quoted\"", "plain \\ \"quoted\""},
      {"controls", std::string("a\x01\x1f\x7f\tb\n", 7), std::string("a\x01\x1f\x7f\tb\n", 7)},
      {"nul", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"two and three bytes", "é€", "é€"},
      {"four bytes", "😀𝄞", "😀𝄞"},
      {"overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"encoded surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut at the end", "x\xC3", "x\xEF\xBF\xBD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    Js js;
    js.eval("var window = globalThis;");
    js.eval(tessaryn::host::storeSnapshotScript({{"k", c.stored}}, {}));
    // Compare code points through an escape that survives the C string boundary.
    std::string viaPage = js.eval("encodeURIComponent(window.__tessarynStore[0][1])");
    std::string expected;
    for (unsigned char ch : c.seen) {
      // Builds the same escaping as encodeURIComponent, which leaves these characters as they are.
      // The test for zero is needed because strchr finds the end of its own string when asked for
      // 0, and U+0000 would then pass unescaped.
      if (std::isalnum(ch) || (ch && std::strchr("-_.!~*'()", ch))) {
        expected += static_cast<char>(ch);
      } else {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", ch);
        expected += buf;
      }
    }
    EXPECT_EQ(viaPage, expected) << c.name;
  }
}

namespace {

struct StoreDir {
  std::filesystem::path dir;
  std::unique_ptr<tessaryn::store::KvStore> db;
  explicit StoreDir(const std::map<std::string, std::string>& values) {
    dir = std::filesystem::temp_directory_path() /
          ("tessaryn-handover-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder is not made again here, so KvStore::open has to create it.
    std::filesystem::remove_all(dir);
    tessaryn::store::Opening opening;
    db = tessaryn::store::KvStore::open(dir / "ws.db", opening);
    for (const auto& [k, v] : values) db->set(k, v);
  }
  ~StoreDir() {
    db.reset();
    std::filesystem::remove_all(dir);
  }
};

}  // namespace

// At start the page gets the index, the project its start-up will load (with
// its notes) and every small value; other long values are named, to be read later.
TEST(StoreHandoverScript, HandsOverWhatStartUpReadsAndNamesTheRest) {
  const std::string longValue = "[" + std::string(200 * 1024, 'x') + "]";
  // Read in several runs, with characters of every length across their edges.
  std::string manyRuns = "[";
  while (manyRuns.size() < 2500 * 1024) manyRuns += "d\u00e9j\u00e0 \u20ac \xf0\x9f\x93\x9c \\\" ";
  // The repeated pattern is 19 bytes long and mixes characters of one to four bytes, so the edges
  // of the runs fall at changing places, also inside a character.
  manyRuns += "]";
  const std::string idx = R"([{"name":"Un","file":"un.js"},{"name":"Deux","file":"deux.js"}])";
  struct Case {
    const char* name;
    std::map<std::string, std::string> extra;
    std::string current;  // whose long values come at once
    bool everything;
  } cases[] = {
      {"the current project", {{"qelm:cur", "deux.js"}}, "deux.js", false},
      {"an unknown current: the first of the index", {{"qelm:cur", "autre.js"}}, "un.js", false},
      {"before the migration has run: everything", {{"qelm:cur", "deux.js"}}, "", true},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> values = {
        {"qelm:idx", idx},
        {"qelm:lang", "en"},
        {"qelm:ovr:un.js", longValue + "1"},
        {"qelm:ovr:deux.js", manyRuns},
        {"qelm:notes2:deux.js", longValue + "n"},
    };
    // This key marks the migration as done. Without it the script cannot leave anything for later,
    // however long it is.
    if (!c.everything) values["qelm:migrated2"] = "1";
    values.insert(c.extra.begin(), c.extra.end());
    StoreDir store(values);
    Js js;
    js.eval("var window = globalThis;");
    js.eval(tessaryn::host::storeHandoverScript(store.db.get(), {}));
    for (const auto& [key, value] : values) {
      // 1000 only separates the values of this test, which are either under a hundred bytes or
      // over 200 KiB; it is not the script's own limit. With "autre.js" as current, un.js counts
      // instead, so its text comes at once and both long values of deux.js wait.
      bool now = c.everything || value.size() < 1000 || key == "qelm:ovr:" + c.current ||
                 key == "qelm:notes2:" + c.current;
      std::string probe = "new Map(window.__tessarynStore).get(" + nlohmann::json(key).dump() + ")";
      // The comparison happens inside the engine, so megabytes need not come back as text. A key
      // that was not handed over reads as undefined and gives false.
      EXPECT_EQ(js.eval("String(" + probe + " === " + nlohmann::json(value).dump() + ")"), now ? "true" : "false")
          << c.name << ": " << key;
      // The opposite answer is expected here: a key is either handed over or named for later,
      // never both and never neither.
      EXPECT_EQ(js.eval("String(window.__tessarynLater.includes(" + nlohmann::json(key).dump() + "))"),
                now ? "false" : "true")
          << c.name << ": " << key;
    }
  }
}

// A project stored as its cards: the current project's order and cards come
// at once; its versions, and every other project's keys however small, wait
// until the page reads them.
TEST(StoreHandoverScript, HandsOverTheCurrentProjectsCardsAndNotTheirVersions) {
  const std::string idx = R"([{"name":"Un","file":"un.js"},{"name":"Deux","file":"deux.js"}])";
  const std::string longText = std::string(300 * 1024, 'y');
  // Size and urgency are set against each other: a card of over 300 KiB belongs to the current
  // project and comes at once, while the 10-byte card of un.js and the two-byte version list wait.
  std::map<std::string, std::string> values = {
      {"qelm:idx", idx},
      {"qelm:cur", "deux.js"},
      {"qelm:migrated2", "1"},
      {"qelm:order:deux.js", R"(["a",7])"},
      {"qelm:card:deux.js:a", R"({"id":"a","full":")" + longText + R"(","w":1})"},
      {"qelm:card:deux.js:7", R"({"id":7,"w":0})"},
      {"qelm:vers:deux.js:a", "[]"},
      {"qelm:order:un.js", R"(["b"])"},
      {"qelm:card:un.js:b", R"({"id":"b"})"},
  };
  StoreDir store(values);
  Js js;
  js.eval("var window = globalThis;");
  js.eval(tessaryn::host::storeHandoverScript(store.db.get(), {}));
  for (const auto& [key, value] : values) {
    // The test is on the key, so qelm:cur counts as a general key although its value is "deux.js".
    // General keys come at once; of the project keys, only those of deux.js that are not versions
    // do.
    bool now = key.find("deux.js") == std::string::npos ? !key.starts_with("qelm:order:") && !key.starts_with("qelm:card:")
                                                        : !key.starts_with("qelm:vers:");
    std::string probe = "new Map(window.__tessarynStore).get(" + nlohmann::json(key).dump() + ")";
    EXPECT_EQ(js.eval("String(" + probe + " === " + nlohmann::json(value).dump() + ")"), now ? "true" : "false") << key;
    EXPECT_EQ(js.eval("String(window.__tessarynLater.includes(" + nlohmann::json(key).dump() + "))"), now ? "false" : "true")
        << key;
  }
}
