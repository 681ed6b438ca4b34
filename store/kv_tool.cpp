// tessaryn-kv DB get KEY | set KEY (value on stdin) | remove KEY | dump
//              | lock SECONDS  (holds the write lock, as another program might)
#include <sqlite3.h>

#include <chrono>
#include <iostream>
#include <thread>
#include <iterator>
#include <nlohmann/json.hpp>

#include "kv_store.h"

int main(int argc, char** argv) {
  using tessaryn::store::KvStore;
  if (argc < 3) {
    std::cerr << "usage: tessaryn-kv DB get KEY | set KEY < value | remove KEY | dump\n";
    return 2;
  }
  tessaryn::store::Status status;
  auto store = KvStore::open(argv[1], status);
  if (!store) {
    std::cerr << "tessaryn-kv: " << status.message << "\n";
    return 1;
  }
  std::string command = argv[2];
  if (command == "dump") {
    std::cout << nlohmann::json(store->all()).dump() << "\n";
    return 0;
  }
  if (argc < 4) return 2;
  if (command == "lock") {
    sqlite3* db = nullptr;
    sqlite3_open(argv[1], &db);
    int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
    std::cout << (rc == SQLITE_OK ? "locked" : "busy") << std::endl;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(argv[3])));
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
  }
  std::string key = argv[3];
  if (command == "get") {
    auto value = store->get(key);
    if (!value) return 1;
    std::cout << *value;
    return 0;
  }
  if (command == "set") {
    std::string value((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    status = store->set(key, value);
  } else if (command == "remove") {
    status = store->remove(key);
  } else {
    return 2;
  }
  if (!status) std::cerr << "tessaryn-kv: " << status.message << "\n";
  return status ? 0 : 1;
}
