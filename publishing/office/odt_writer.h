#pragma once

#include <vector>

#include "book_model.h"
#include "zip/zip_store.h"

namespace tessaryn::publishing {

inline constexpr const char* kOdtMediaType = "application/vnd.oasis.opendocument.text";

// An OpenDocument 1.2 text: mimetype, manifest, styles and content.
ZipArchive writeOdt(const std::vector<Block>& blocks);

}  // namespace tessaryn::publishing
