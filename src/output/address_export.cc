#include "output/address_export.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/text_rules.h"
#include "platform/fatal.h"
#include "platform/full_write.h"

namespace phonedb {

namespace {

constexpr const char* kLineEnd = "\r\n";

bool IsBlank(const FieldTable& fields, const EntryFields& entry, int field) {
  return entry[field] == std::string(fields[field].width, ' ');
}

// The fields that close a line of the address part, and the labels some fields start with.
bool ClosesLine(int field) {
  switch (field) {
    case 8:
    case 11:
    case 14:
    case 18:
    case 28:
    case 29:
    case 33:
      return true;
    default:
      return false;
  }
}

const char* LabelBefore(int field) {
  switch (field) {
    case 15:
      return "Phone: ";
    case 18:
      return "Fax: ";
    case 20:
      return "Other references: ";
    default:
      return nullptr;
  }
}

std::string ReferenceLine(const FieldTable& fields, const EntryFields& entry) {
  std::string key = TrimBlanks(entry[0]);
  std::string line = "Reference: " + key;
  if (!key.empty()) line += " ";
  if (!IsBlank(fields, entry, 19)) line += "(" + TrimBlanks(entry[19]) + ")";
  return line + kLineEnd;
}

std::string NameLine(const EntryFields& entry) {
  std::string line;
  bool lineStarted = false;
  for (int field : {2, 3, 4}) {
    std::string value = TrimBlanks(entry[field]);
    line += value;
    if (!value.empty()) {
      line += " ";
      lineStarted = true;
    }
  }
  std::string last = TrimBlanks(entry[1]);
  line += last;
  if (!last.empty()) lineStarted = true;
  return lineStarted ? line + kLineEnd : line;
}

// Fields 5 to 33 but 19; a line is ended only when something was put on it, so lines whose
// fields are all empty vanish (their labels and separators included).
std::string AddressLines(const FieldTable& fields, const EntryFields& entry) {
  std::string text;
  bool lineStarted = false;
  for (int field = 5; field <= 33; ++field) {
    if (field == 19) continue;
    if (field == 8 && !IsBlank(fields, entry, 8)) text += "#";
    if (const char* label = LabelBefore(field)) {
      text += label;
      lineStarted = true;
    }
    std::string value = TrimBlanks(entry[field]);
    text += value;
    if (!value.empty()) lineStarted = true;
    if (ClosesLine(field)) {
      if (lineStarted) text += kLineEnd;
      lineStarted = false;
    } else if (!value.empty()) {
      text += " ";
    }
  }
  return text;
}

}  // namespace

std::string AddressBlock(const FieldTable& fields, const EntryFields& entry) {
  return ReferenceLine(fields, entry) + NameLine(entry) + AddressLines(fields, entry) + kLineEnd;
}

void AppendAddressBlock(const std::string& path, const FieldTable& fields,
                        const EntryFields& entry) {
  const std::string block = AddressBlock(fields, entry);
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) FatalSystemError("cannot open", path);
  if (!WriteFully(fd, block)) FatalSystemError("cannot write", path);
  if (close(fd) != 0) FatalSystemError("cannot close", path);
}

}  // namespace phonedb
