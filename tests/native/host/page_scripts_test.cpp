#include "page_scripts.h"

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
  EXPECT_EQ(js.eval("typeof globalThis.pwned"), "undefined");
  EXPECT_EQ(js.eval("String(window.__tessarynStore.length)"), "6");
  EXPECT_EQ(js.eval("JSON.stringify(window.__tessarynNotices)"), "[\"avis « un »\"]");
  for (const auto& [key, value] : values) {
    if (key == "bad") continue;
    std::string probe = "new Map(window.__tessarynStore).get(" + std::string("decodeURIComponent('");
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
  js.eval("var window = {addEventListener(){ globalThis.listening = true; }};");
  js.eval(tessaryn::host::linkOpenerScript());
  EXPECT_EQ(js.eval("String(globalThis.listening)"), "true");
}

TEST(StoreSnapshotScript, EveryCharacterComesThroughOrBecomesAReplacement) {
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
