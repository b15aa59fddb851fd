#include "entry/entry_listing.h"

#include "entry/entry_image.h"
#include "entry/text_rules.h"

namespace phonedb {

namespace {

std::string FieldPiece(const FieldTable& fields, const EntryFields& entry, int field) {
  const FieldDef& def = fields[field];
  const std::string& value = entry[field];
  if (field == kKeyField) return def.caption + " = " + value + "\r";
  if (value == std::string(def.width, ' ')) return "";
  return TrimBlanks(def.caption + " = " + value) + "\r";
}

}  // namespace

std::vector<std::string> BuildListing(const FieldTable& fields, const EntryFields& entry) {
  std::vector<std::string> chunks(1);
  for (int field = 0; field <= fields.LastField(); ++field) {
    std::string piece = FieldPiece(fields, entry, field);
    std::string* chunk = &chunks.back();
    // A piece always goes into an empty chunk, so none is ever lost or loops.
    if (!chunk->empty() && chunk->size() + piece.size() > kMaxChunkLength) {
      chunk = &chunks.emplace_back();
    }
    *chunk += piece;
  }
  chunks.emplace_back("\r");
  return chunks;
}

}  // namespace phonedb
