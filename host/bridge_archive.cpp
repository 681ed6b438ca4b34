// A folder of texts saved as one ZIP archive of stored entries (the same
// writer as the books'), in the downloads folder.
#include <set>

#include "bridge.h"
#include "bridge_message.h"
#include "downloads.h"
#include "zip/zip_store.h"

namespace tessaryn::host {
namespace {

// A plain file name at the archive's top: nothing that unpacks elsewhere.
bool plainEntryName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name[0] == '.') return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

}  // namespace

void Bridge::saveArchive(const Request& request, Reply reply) {
  auto name = request.find("name");
  auto files = request.find("files");
  if (name == request.end() || !name->is_string() || files == request.end() || !files->is_array() || files->empty())
    return reply(errorReply(ErrorCode::incompleteRequest, "download.zip"));
  std::vector<publishing::ZipEntry> entries;
  std::set<std::string> seen;
  for (const auto& file : *files) {
    auto entry = file.is_object() ? file.find("name") : file.end();
    auto text = file.is_object() ? file.find("text") : file.end();
    if (entry == file.end() || text == file.end() || !entry->is_string() || !text->is_string())
      return reply(errorReply(ErrorCode::incompleteRequest, "download.zip"));
    const auto& entryName = entry->get_ref<const std::string&>();
    if (!plainEntryName(entryName) || !seen.insert(entryName).second)
      return reply(errorReply(ErrorCode::entryNameRefused, entryName));
    entries.push_back({entryName, text->get<std::string>()});
  }
  auto zip = publishing::zipStore(entries, "application/zip");
  auto saved = saveUnique(services_.downloadsFolder(), name->get<std::string>(), zip.bytes);
  if (!saved) return reply(errorReply(saved.error()));
  reply(replyText({{"ok", true}, {"path", saved.value().string()}, {"name", saved.value().filename().string()}}));
}

}  // namespace tessaryn::host
