// Messages travel as the page's JSON text: what arrives is what was sent,
// U+0000 included, and a lone surrogate becomes U+FFFD as on the page.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <filesystem>
#include <future>

#include "bridge.h"
#include "bridge_message.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace tessaryn;

namespace {

// Owns one script context and releases it at the end, so an instance must not be copied.
struct Js {
  JSCContext* ctx = jsc_context_new();
  ~Js() { g_object_unref(ctx); }
  // The result passes through a C string and ends at its first U+0000. Tests therefore fetch such
  // values as JSON text, where it is written as an escape, or compare them inside the engine.
  std::string eval(const std::string& code) {
    JSCValue* v = jsc_context_evaluate(ctx, code.c_str(), static_cast<gssize>(code.size()));
    gchar* s = jsc_value_to_string(v);
    std::string out = s ? s : "";
    g_free(s);
    g_object_unref(v);
    return out;
  }
};

struct Host {
  fs::path dir;
  std::unique_ptr<host::StoreWriter> writer;
  std::unique_ptr<host::Bridge> bridge;
  Host() {
    // The process id and test name keep parallel runs apart. The name is known only while a test
    // runs, so a Host has to be built inside a test body.
    dir = fs::temp_directory_path() / ("tessaryn-message-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    store::Opening opening;
    writer = std::make_unique<host::StoreWriter>(store::KvStore::open(dir / "ws.db", opening), tessaryn::Error{},
                                                 [](std::function<void()> fn) { fn(); });
    bridge = std::make_unique<host::Bridge>(*writer, host::BridgeServices{});
  }
  ~Host() {
    writer.reset();
    fs::remove_all(dir);
  }
  // Blocks until the reply comes, from whichever thread, which also keeps the promise on the stack
  // alive as long as the callback needs it.
  std::string send(const std::string& text) {
    std::promise<std::string> reply;
    auto answer = reply.get_future();
    bridge->handleMessage(text, [&reply](std::string t) { reply.set_value(std::move(t)); });
    return answer.get();
  }
};

}  // namespace

TEST(BridgeMessage, WhatThePageSendsIsWhatIsStored) {
  Js js;
  Host host;
  // Built by the page's own engine: JSON.stringify of the message.
  js.eval(R"(var value = "a\ud800b\udc00c\ud83d\ude00d\u0000e\udbff"; var key = "qelm:cur\u0000x";)");
  std::string set = js.eval(R"(JSON.stringify({ op: "store.set", key, value }))");
  EXPECT_EQ(json::parse(host.send(set))["ok"], true);
  std::string other = js.eval(R"(JSON.stringify({ op: "store.set", key: "qelm:cur", value: "roman.js" }))");
  EXPECT_EQ(json::parse(host.send(other))["ok"], true);

  const store::KvStore& db = *host.writer->store();
  // Both lengths are given because a plain literal would end at the U+0000. The key is 8 + 1 + 1 =
  // 10 bytes; the value has six one-byte characters, three U+FFFD of 3 bytes and an emoji of 4, 19
  // in all.
  EXPECT_EQ(db.get(std::string("qelm:cur\0x", 10)), std::string("a\uFFFDb\uFFFDc😀d\0e\uFFFD", 19));
  EXPECT_EQ(db.get("qelm:cur"), "roman.js") << "a key cut at U+0000 would have overwritten this one";

  // Read back by the page: the well-formed text the page keeps.
  std::string read = js.eval(R"(JSON.stringify({ op: "store.read", key, from: 0 }))");
  // Dumping the reply a second time turns its text into a quoted string literal that the script
  // can parse.
  js.eval("var reply = JSON.parse(" + json(host.send(read)).dump() + ");");
  EXPECT_EQ(js.eval("String(reply.text === value.toWellFormed())"), "true") << js.eval("JSON.stringify(reply)");
  EXPECT_EQ(js.eval("String(reply.done)"), "true");
}

TEST(BridgeMessage, LoneSurrogateEscapesAreMendedAndNothingElse) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: unchanged
  } cases[] = {
      {R"({"v":"\ud800"})", R"({"v":"\ufffd"})"},
      {R"({"v":"\udc00x"})", R"({"v":"\ufffdx"})"},
      {R"({"v":"\ud83d\ude00"})", nullptr},
      {R"({"v":"\uD83D\uDE00"})", nullptr},
      {R"({"v":"\ud800\ud800\udc00"})", R"({"v":"\ufffd\ud800\udc00"})"},
      {R"({"v":"\\ud800"})", nullptr},  // an escaped backslash, then text
      {R"({"v":"\\\ud800"})", R"({"v":"\\\ufffd"})"},
      {R"({"v":"\u0000\"\ud800"})", R"({"v":"\u0000\"\ufffd"})"},
      {R"({"v":"fin\ud800"})", R"({"v":"fin\ufffd"})"},
  };
  for (const auto& c : cases) {
    auto mended = host::mendLoneSurrogates(c.in);
    if (c.out)
      EXPECT_EQ(mended.value_or("(unchanged)"), c.out) << c.in;
    else
      EXPECT_FALSE(mended) << c.in;
    // parseMessage gets the text as it came, not the mended one, so it has to cope with lone
    // surrogates by itself.
    EXPECT_TRUE(host::parseMessage(c.in)) << c.in;
  }
}
