// Every key and value of a workspace database, read through a connection the
// caller owns, so that it can hold one read transaction around the read (one
// consistent state while a writer goes on committing) and learn the data
// version of that same state.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "error_code.h"

struct sqlite3;

namespace tessaryn::store {

using tessaryn::Result;

// Reads either layout (values in pieces, or one row per key); an error when
// a table cannot be read or a piece is missing.
Result<std::map<std::string, std::string>> readAllValues(sqlite3* db);

}  // namespace tessaryn::store
