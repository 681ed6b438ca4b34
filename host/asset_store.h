// Read-only table of Brotli-compressed documents compiled into the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessaryn::host {

struct AssetEntry {
  std::string_view key;  // "/index.html"
  std::span<const std::uint8_t> brotli;
  std::string_view contentSecurityPolicy{};  // sent with the entry when not empty
};

struct AssetResponse {
  int status = 500;
  std::string contentType;
  std::string body;
  std::string contentSecurityPolicy;  // empty: no policy header
};

class AssetStore {
 public:
  explicit AssetStore(std::span<const AssetEntry> entries) : entries_(entries) {}

  // The store compiled into this program.
  static AssetStore embedded();

  // Answers one request of the web view (path as requested, query and fragment included).
  AssetResponse lookup(std::string_view requestPath) const;

  // The key the lookup settles on, or nothing when no candidate exists.
  std::optional<std::string> resolveKey(std::string_view requestPath) const;

 private:
  const AssetEntry* find(std::string_view key) const;
  std::span<const AssetEntry> entries_;
};

// Decompresses Brotli data; nothing on corrupt input.
std::optional<std::string> brotliDecode(std::span<const std::uint8_t> data);

// Content type from the content where recognisable, else from the path's extension.
std::string contentTypeFor(std::string_view path, std::string_view content);

}  // namespace tessaryn::host
