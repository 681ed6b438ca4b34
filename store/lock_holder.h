// Which program holds a file's lock, to tell the author whom to close.
#pragma once

#include <filesystem>
#include <string>

namespace tessaryn::store {

// "tessaryn-kv 1234" (the program and its process), or empty when no holder
// other than this process can be named.
std::string lockHolder(const std::filesystem::path& database);

}  // namespace tessaryn::store
