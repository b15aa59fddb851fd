#include "entry/configuration.h"

namespace phonedb {

EntryFields BlankEntry(const FieldTable& fields) {
  EntryFields entry;
  for (const FieldDef& field : fields.rows) entry.values.emplace_back(field.width, ' ');
  return entry;
}

}  // namespace phonedb
