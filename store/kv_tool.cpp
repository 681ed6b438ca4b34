// tessaryn-kv DB get KEY | dump | pieces KEY | project FILE   (read only: never
//              waits for, changes or sets aside the file)
//              | set KEY (value on stdin) | remove KEY
//              | lock SECONDS  (holds the write lock, as another program might)
#include <sqlite3.h>

#include <chrono>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "kv_store.h"
#include "project_layout.h"

namespace {

using tessaryn::store::KvStore;

constexpr const char* kUsage =
    "usage: tessaryn-kv DB get KEY | dump | pieces KEY | project FILE | set KEY < value | remove KEY |\n"
    "       put-project FILE < cards | lock SECONDS\n"
    "       tessaryn-kv --help | --version\n";

constexpr const char* kHelp =
    "Reads and writes a Tessaryn workspace (DB, normally ~/.local/share/tessaryn/workspace.db)\n"
    "through the app's own store code. Write only while the app is closed.\n"
    "\n"
    "  get KEY       print the value stored under KEY (exit 1 when there is none)\n"
    "  dump          print every key and value as one JSON object\n"
    "  pieces KEY    print the pieces a long value is stored in: bytes and UTF-16 units\n"
    "  project FILE  print the project stored under the file name FILE as the JSON of a\n"
    "                project file: its cards in order, each with its versions\n"
    "  set KEY       store standard input under KEY\n"
    "  remove KEY    remove KEY\n"
    "  put-project FILE  store the card list on standard input (a project file's cards)\n"
    "                as the project FILE: its order, cards and versions\n"
    "  lock SECONDS  hold the database's write lock that long, as another program might\n"
    "\n"
    "Exit status: 0 success, 1 missing key or refused by the store, 2 bad usage.\n";

int usage() {
  std::cerr << kUsage;
  return 2;
}

int fail(const std::string& message) {
  std::cerr << "tessaryn-kv: " << message << "\n";
  return 1;
}

// Works on SQLite directly, not through KvStore, so it competes with the store as a separate
// program would.
int holdLock(const char* path, double seconds) {
  sqlite3* db = nullptr;
  sqlite3_open(path, &db);
  // No busy timeout is set on this connection, so a lock held elsewhere is reported as busy at
  // once.
  int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
  // The flush by endl matters: a script waiting on a pipe must see the word before the sleep
  // begins.
  std::cout << (rc == SQLITE_OK ? "locked" : "busy") << std::endl;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  // Closing the connection rolls back the open transaction, which releases the lock. Nothing was
  // written under it.
  sqlite3_close(db);
  return rc == SQLITE_OK ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << kUsage << "\n" << kHelp;
    return 0;
  }
  if (argc == 2 && (std::string(argv[1]) == "--version" || std::string(argv[1]) == "-V")) {
    std::cout << "tessaryn-kv " << TESSARYN_VERSION << "\n";
    return 0;
  }
  if (argc < 3) return usage();
  std::string command = argv[2];
  if (command == "lock") return argc < 4 ? usage() : holdLock(argv[1], std::stod(argv[3]));

  // The reading commands are handled first and return from this block, so they never reach the
  // writable open further down.
  if (command == "dump" || command == "get" || command == "pieces" || command == "project") {
    if (command != "dump" && argc < 4) return usage();
    auto opened = KvStore::openForReading(argv[1]);
    if (!opened) return fail(tessaryn::logText(opened.error()));
    auto store = std::move(opened).value();
    if (command == "dump") {
      // Output is compact and non-ASCII text is printed as it is. The replace handler turns
      // invalid UTF-8 into U+FFFD; the library's default would throw and lose the whole dump.
      std::cout << nlohmann::json(store->all()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
      return 0;
    }
    if (command == "pieces") {
      auto pieces = store->pieces(argv[3]);
      // An absent key gives exit status 1 without a message; fail() is kept for errors that have a
      // text.
      if (!pieces) return 1;
      for (const auto& p : *pieces) std::cout << p.bytes << " " << p.units << "\n";
      return 0;
    }
    if (command == "project") {
      const KvStore& db = *store;
      // The project is assembled through a lookup function, so that code needs no knowledge of
      // KvStore.
      auto project = tessaryn::store::assembleProject([&](const std::string& key) { return db.get(key); }, argv[3]);
      if (!project) return 1;
      std::cout << *project << "\n";
      return 0;
    }
    auto value = store->get(argv[3]);
    if (!value) return 1;
    // No newline is added, so the output is exactly the stored bytes and can be piped back into
    // set unchanged.
    std::cout << *value;
    return 0;
  }

  // Checked before opening, because KvStore::open may create the database and a mistyped command
  // must not leave a new file behind.
  if (argc < 4 || (command != "set" && command != "remove" && command != "put-project")) return usage();
  tessaryn::store::Opening opening;
  auto store = KvStore::open(argv[1], opening);
  // A store that opened read-only is refused here, with the reason found at opening, before
  // standard input is read.
  if (!store || store->readOnly()) return fail(tessaryn::logText(opening.reason));
  tessaryn::store::Status status;
  if (command == "set") {
    // Stream buffer iterators take the bytes as they come, white space included, so a final
    // newline from echo becomes part of the value. The extra parentheses keep the line from being
    // parsed as a function declaration.
    std::string value((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    status = store->set(argv[3], value);
  } else if (command == "put-project") {
    std::string value((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    auto layout = tessaryn::store::layoutOf(argv[3], value);
    if (!layout) return fail("standard input is not a list of cards");
    // Added to the same list so that it is committed together with the project's other ops, or not
    // at all.
    layout->ops.push_back(tessaryn::store::uncountedOp(*store, {argv[3]}));
    status = store->apply(layout->ops);
  } else {
    status = store->remove(argv[3]);
  }
  return status ? 0 : fail(tessaryn::logText(status.error()));
}
