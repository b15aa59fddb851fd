// An entry read from an imported file, before it is checked and written.
#pragma once

#include <string>
#include <vector>

#include "tool/formats/entry_texts.h"

namespace phonedb {

struct IncomingEntry {
  EntryTexts texts;   // by field number; an empty text leaves the field blank
  std::string where;  // where the file holds it, for messages: "line 4", "card 2 (line 10)"
  // What the file gave that an entry has no field for ("EMAIL", "a fourth telephone
  // number"), reported and left out.
  std::vector<std::string> leftOut;
};

}  // namespace phonedb
