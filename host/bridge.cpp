/*
 * Turns messages of the page into operations that answer in JSON. Text enters through
 * handleMessage, which keeps the order of arrival even when a long message is parsed in a job;
 * handleRead then passes the parsed object to handle, which picks the operation by its "op" name.
 * Store writes are answered from the StoreWriter's result, store reads at once, and book,
 * manuscript and download work when its offMainLoop job is done. Jobs touch the bridge's members
 * only in the function they return, never in the job body itself.
 */
#include "bridge.h"

#include <glib.h>

#include "book.h"
#include "bridge_message.h"
#include "downloads.h"
#include "manuscript.h"

namespace tessaryn::host {
namespace {

using nlohmann::json;

std::string dump(const json& j) { return replyText(j); }

// A text field of the request, or nothing when absent or not text.
const std::string* field(const Request& request, const char* name) {
  auto it = request.find(name);
  // The pointer leads into the request itself, so it is good only while the request lives; work
  // that runs later has to copy the string.
  return it == request.end() || !it->is_string() ? nullptr : it->get_ptr<const std::string*>();
}

// A non-negative whole number sent by the page.
std::optional<size_t> count(const Request& request, const char* name) {
  auto it = request.find(name);
  // Refuses 3.0 and "3" as well as -1, since only JSON integers pass. An unsigned number beyond
  // the signed 64-bit range turns negative in this conversion and is refused too.
  if (it == request.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0) return std::nullopt;
  return it->get<size_t>();
}

// How much of a value one read hands over: small enough that the page parses
// it between two keystrokes.
constexpr size_t kReadChunkBytes = 512 * 1024;

// Reading a message this long (a book's model, a file) would hold the window
// for a frame or more.
constexpr size_t kReadOffMainLoopBytes = 256 * 1024;

StoreWriter::Done writeReply(Reply reply) {
  return [reply = std::move(reply)](const WriteResult& result) {
    // Tested before the plain outcome, because the page needs the list of misfit keys and not just
    // an error. A resync result must carry a failed status: its error is read here without a test.
    if (result.resync)
      return reply(dump({{"ok", false}, {"resync", true}, {"keys", result.misfits}, {"error", errorJson(result.status.error())}}));
    reply(result.status ? dump({{"ok", true}}) : errorReply(result.status.error()));
  };
}

// Nothing when a character lies outside the base64 alphabet, padding and white space; an empty
// text gives empty bytes, not a failure.
std::optional<std::string> decodeBase64(const std::string& text) {
  // GLib skips what is not base64; a payload like that was damaged on the way.
  for (unsigned char c : text)
    if (!g_ascii_isalnum(c) && c != '+' && c != '/' && c != '=' && !g_ascii_isspace(c)) return std::nullopt;
  gsize length = 0;
  std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(text.c_str(), &length), g_free);
  if (!bytes && !text.empty()) return std::nullopt;
  // Built from the decoded length, as the bytes may contain zeros: "TWFu" gives the three bytes
  // "Man".
  return std::string(reinterpret_cast<const char*>(bytes.get()), length);
}

}  // namespace

std::string errorReply(const Error& error) { return dump({{"ok", false}, {"error", errorJson(error)}}); }

void Bridge::handleMessage(std::string_view text, Reply reply) {
  // A short message skips the queue only when nothing waits in it. Otherwise a 50-byte store.set
  // could overtake a 300 KB one sent before it, and the older value would be written last.
  const bool large = text.size() >= kReadOffMainLoopBytes;
  if (!large && arrivals_.empty()) return handleRead(parseMessage(text), std::move(reply));
  auto arrival = std::make_shared<Arrival>();
  arrival->reply = std::move(reply);
  // Queued before the job starts: with the inline default of runJob the whole read ends inside the
  // call below, and handleArrivals must already find this arrival.
  arrivals_.push_back(arrival);
  if (!large) {
    // Parsed at once but not handled: handleArrivals gets to it when every message ahead has been
    // read.
    arrival->request = parseMessage(text);
    arrival->read = true;
    return;
  }
  // The job takes its own copy of the text, since a string_view does not keep its characters alive
  // after this call returns.
  services_.runJob([this, arrival, alive = std::weak_ptr<int>(alive_), text = std::string(text)](const Cancelled&) mutable {
    auto request = parseMessage(text);
    // Frees the raw text as soon as it is parsed, so that a long message is not held twice while
    // its result waits for the main loop.
    text = {};
    return std::function<void()>([this, arrival, alive, request = std::move(request)]() mutable {
      // Must come before any use of `this`: alive_ dies with the bridge, and then the message is
      // dropped without a reply.
      if (alive.expired()) return;
      arrival->request = std::move(request);
      arrival->read = true;
      handleArrivals();
    });
  });
}

void Bridge::handleArrivals() {
  // Stops at the first arrival still being read. With A, B and C queued, C finishing first handles
  // nothing; once A and B are read, all three go in that order.
  while (!arrivals_.empty() && arrivals_.front()->read) {
    auto next = std::move(arrivals_.front());
    // Taken off the queue before it is handled, so a message that comes in during handleRead sees
    // only the arrivals still waiting and this one cannot run twice.
    arrivals_.pop_front();
    handleRead(std::move(next->request), std::move(next->reply));
  }
}

void Bridge::handleRead(std::optional<Request> request, Reply reply) {
  if (!request) return reply(errorReply(ErrorCode::unreadableMessage));
  handle(*request, std::move(reply));
}

void Bridge::handle(const Request& request, Reply reply) {
  // Repeats parseMessage's check because handle is public and can be given any JSON value.
  if (!request.is_object()) return reply(errorReply(ErrorCode::unreadableMessage));
  const std::string* op = field(request, "op");
  if (!op) return reply(errorReply(ErrorCode::missingOperation));
  if (*op == "store.set") return storeChange(request, false, std::move(reply));
  if (*op == "store.remove") return storeChange(request, true, std::move(reply));
  if (*op == "store.splice") return storeSplice(request, std::move(reply));
  if (*op == "store.batch") return storeBatch(request, std::move(reply));
  if (*op == "store.read") return storeRead(request, std::move(reply));
  if (*op == "download.save") return saveDownload(request, std::move(reply));
  if (*op == "download.zip") return saveArchive(request, std::move(reply));
  if (*op == "url.open") return openUrl(request, std::move(reply));
  if (*op == "book.write") return writeBook(request, std::move(reply));
  if (*op == "manuscript.read") return readManuscript(request, std::move(reply));
  if (*op == "sources.get") return getSource(request, std::move(reply));
  // Reached only by names not matched above, so a module cannot take over a built-in operation.
  // Prefixes are tried in the order they were added and the first match wins.
  for (const auto& [prefix, ops] : more_)
    if (op->starts_with(prefix)) return ops(request, std::move(reply));
  reply(errorReply(ErrorCode::unknownOperation, *op));
}

void Bridge::storeChange(const Request& request, bool remove, Reply reply) {
  const std::string* key = field(request, "key");
  const std::string* value = field(request, "value");
  // A removal needs the key alone and ignores any value. "op" can be dereferenced here because
  // handle chose this method by it.
  if (!key || (!remove && !value)) return reply(errorReply(ErrorCode::incompleteRequest, *field(request, "op")));
  writer_.enqueue(remove ? store::Op::erase(*key) : store::Op::set(*key, *value), writeReply(std::move(reply)));
}

void Bridge::storeSplice(const Request& request, Reply reply) {
  const std::string* key = field(request, "key");
  const std::string* insert = field(request, "insert");
  auto at = count(request, "at"), remove = count(request, "remove"), length = count(request, "length");
  // Zero is a valid position or length: these test whether the count is present, not its size.
  if (!key || !insert || !at || !remove || !length)
    return reply(errorReply(ErrorCode::incompleteRequest, "store.splice"));
  writer_.enqueue(store::Op::splice(*key, *at, *remove, *insert, *length), writeReply(std::move(reply)));
}

// The writes of one change of the page (a card and the order, say): committed together or not at all.
void Bridge::storeBatch(const Request& request, Reply reply) {
  auto list = request.find("ops");
  if (list == request.end() || !list->is_array() || list->empty()) return reply(errorReply(ErrorCode::incompleteRequest, "store.batch"));
  // Operations are gathered first and queued only after the whole list has passed, so one bad item
  // refuses the batch with nothing written.
  std::vector<store::Op> ops;
  for (const auto& item : *list) {
    if (!item.is_object()) return reply(errorReply(ErrorCode::incompleteRequest, "store.batch"));
    const std::string* key = field(item, "key");
    const std::string* value = field(item, "value");
    const std::string* insert = field(item, "insert");
    if (!key) return reply(errorReply(ErrorCode::incompleteRequest, "store.batch"));
    // The first field present decides the kind: an item with both "value" and "insert" is a plain
    // set. Erasing has to be asked for with "erase": true, so an item with just a key is refused
    // instead of deleting its value.
    if (value) {
      ops.push_back(store::Op::set(*key, *value));
    } else if (insert) {
      auto at = count(item, "at"), remove = count(item, "remove"), length = count(item, "length");
      if (!at || !remove || !length) return reply(errorReply(ErrorCode::incompleteRequest, "store.batch"));
      ops.push_back(store::Op::splice(*key, *at, *remove, *insert, *length));
    } else if (item.value("erase", false)) {
      ops.push_back(store::Op::erase(*key));
    } else {
      return reply(errorReply(ErrorCode::incompleteRequest, "store.batch"));
    }
  }
  writer_.enqueue(std::move(ops), writeReply(std::move(reply)));
}

// A value the page did not get at start, a run of pieces at a time.
void Bridge::storeRead(const Request& request, Reply reply) {
  const std::string* key = field(request, "key");
  auto from = count(request, "from");
  if (!key || !from) return reply(errorReply(ErrorCode::incompleteRequest, "store.read"));
  // Read straight from the store on the calling thread, without a job; the chunk limit keeps that
  // short. The store is null while no workspace is open.
  const store::KvStore* db = writer_.store();
  if (!db) return reply(errorReply(ErrorCode::workspaceNotOpen));
  auto chunk = db->read(*key, *from, kReadChunkBytes);
  // A key the store does not have is a normal answer, marked "missing", not an error.
  if (!chunk) return reply(dump({{"ok", true}, {"missing", true}}));
  reply(dump({{"ok", true}, {"text", chunk->text}, {"next", chunk->next}, {"done", chunk->done}, {"rev", chunk->rev}}));
}

void Bridge::saveDownload(const Request& request, Reply reply) {
  const std::string* name = field(request, "name");
  const std::string* text = field(request, "text");
  const std::string* base64 = field(request, "base64");
  if (!name || (!text && !base64)) return reply(errorReply(ErrorCode::incompleteRequest, "download.save"));
  // The folder is asked for here, before the job starts, and the fields are copied because the
  // request is gone once handling ends. When both are sent, "text" wins over "base64" and is saved
  // without decoding.
  offMainLoop(std::move(reply), [folder = services_.downloadsFolder(), name = *name, isText = text != nullptr,
                                 content = text ? *text : *base64] {
    std::optional<std::string> bytes = isText ? std::optional<std::string>(content) : decodeBase64(content);
    if (!bytes) return errorReply(ErrorCode::unreadableContent);
    auto saved = saveUnique(folder, name, *bytes);
    if (!saved) return errorReply(saved.error());
    return dump({{"ok", true}, {"path", saved.value().string()}, {"name", saved.value().filename().string()}});
  });
}

void Bridge::openUrl(const Request& request, Reply reply) {
  const std::string* url = field(request, "url");
  if (!url) return reply(errorReply(ErrorCode::addressMissing));
  if (auto opened = services_.openUrl(*url); !opened) return reply(errorReply(opened.error()));
  reply(dump({{"ok", true}}));
}

}  // namespace tessaryn::host

namespace tessaryn::host {

// The page decides what the book says (the model); the library writes the
// file, whatever its format, off the main loop.
void Bridge::writeBook(const Request& request, Reply reply) {
  const std::string* model = field(request, "model");
  if (!model) return reply(errorReply(ErrorCode::bookModelMissing));
  offMainLoop(std::move(reply), [folder = services_.downloadsFolder(), model = *model] {
    auto book = publishing::writeBook(model);
    if (!book) return errorReply(book.error());
    // The file name comes from the finished book, not from the request.
    auto saved = saveUnique(folder, book.value().fileName, book.value().bytes);
    if (!saved) return errorReply(saved.error());
    json out = {{"ok", true},
                {"path", saved.value().string()},
                {"name", saved.value().filename().string()},
                {"mediaType", book.value().mediaType}};
    // A notice goes along with a successful save; the key is left out when there is none.
    if (book.value().notice) out["notice"] = errorJson(*book.value().notice);
    return dump(out);
  });
}

void Bridge::readManuscript(const Request& request, Reply reply) {
  const std::string* name = field(request, "name");
  const std::string* base64 = field(request, "base64");
  if (!name || !base64) return reply(errorReply(ErrorCode::documentMissing));
  offMainLoop(std::move(reply), [name = *name, base64 = *base64] {
    // Decoding belongs to the job too, as a whole document can be long.
    auto bytes = decodeBase64(base64);
    if (!bytes) return errorReply(ErrorCode::documentUnreadable);
    auto paragraphs = publishing::readDocParas(name, *bytes);
    if (!paragraphs) return errorReply(paragraphs.error());
    json list = json::array();
    for (const auto& p : paragraphs.value()) list.push_back({{"text", p.text}, {"level", p.level}});
    return dump({{"ok", true}, {"paragraphs", std::move(list)}});
  });
}

// Work not yet begun when the app closes is not begun; the page is going.
void Bridge::offMainLoop(Reply reply, std::function<std::string()> work) {
  services_.runJob([reply = std::move(reply), work = std::move(work)](const Cancelled& cancelled) mutable {
    std::string text;
    // An exception from `work` becomes an error reply, so the page still gets its answer.
    try {
      text = cancelled() ? errorReply(ErrorCode::appClosing) : work();
    } catch (const std::exception& e) {
      text = errorReply(ErrorCode::unknown, e.what());
    }
    // Lets go of what the work captured, such as a whole file's content, before the reply waits
    // for the main loop.
    work = nullptr;
    return std::function<void()>([reply = std::move(reply), text = std::move(text)] { reply(text); });
  });
}

}  // namespace tessaryn::host

namespace tessaryn::host {

// One of the encyclopedia's answers, fetched from the configured host only;
// the reply also names that host, for the article addresses the page builds.
void Bridge::getSource(const Request& request, Reply reply) {
  const std::string* path = field(request, "path");
  // A missing path and one that sourcesUrl turns down end in the same refusal, and this comes
  // before the network check: a refused address is reported as such even when no fetcher is set.
  auto url = path ? sourcesUrl(services_.sourcesHost, *path) : std::nullopt;
  if (!url) return reply(errorReply(ErrorCode::addressRefused));
  if (!services_.fetchSource) return reply(errorReply(ErrorCode::noNetwork));
  // The host is copied into the callback, which therefore needs nothing of the bridge when the
  // answer comes late.
  services_.fetchSource(*url, [reply = std::move(reply), host = services_.sourcesHost](SourceAnswer answer) {
    if (!answer) return reply(errorReply(answer.error()));
    reply(dump({{"ok", true}, {"body", answer.value()}, {"host", host}}));
  });
}

}  // namespace tessaryn::host
