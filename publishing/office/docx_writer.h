#pragma once

#include <vector>

#include "book_model.h"
#include "zip/zip_store.h"

namespace tessaryn::publishing {

inline constexpr const char* kDocxMediaType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

// A minimal WordprocessingML package: content types, package relationships
// and the document part, one paragraph per block.
ZipArchive writeDocx(const std::vector<Block>& blocks);

}  // namespace tessaryn::publishing
