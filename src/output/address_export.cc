#include "output/address_export.h"

#include <fcntl.h>
#include <unistd.h>

#include "entry/entry_image.h"
#include "entry/text_rules.h"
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
    case kApartmentField:
    case kMetroAreaField:
    case kPostalCodeField:
    case kFaxField:
    case kLastAssociatedKeyField:
    case kMiscField:
    case kYearField:
      return true;
    default:
      return false;
  }
}

const char* LabelBefore(int field) {
  switch (field) {
    case kPhoneFields[0]:
      return "Phone: ";
    case kFaxField:
      return "Fax: ";
    case kFirstAssociatedKeyField:
      return "Other references: ";
    default:
      return nullptr;
  }
}

std::string ReferenceLine(const FieldTable& fields, const EntryFields& entry) {
  std::string key = TrimBlanks(entry[kKeyField]);
  std::string line = "Reference: " + key;
  if (!key.empty()) line += " ";
  if (!IsBlank(fields, entry, kOwnKeyField)) line += "(" + TrimBlanks(entry[kOwnKeyField]) + ")";
  return line + kLineEnd;
}

std::string NameLine(const EntryFields& entry) {
  std::string line;
  bool lineStarted = false;
  for (int field = kFirstNameField; field <= kThirdNameField; ++field) {
    std::string value = TrimBlanks(entry[field]);
    line += value;
    if (!value.empty()) {
      line += " ";
      lineStarted = true;
    }
  }
  std::string last = TrimBlanks(entry[kLastNameField]);
  line += last;
  if (!last.empty()) lineStarted = true;
  return lineStarted ? line + kLineEnd : line;
}

// Fields 5 to 33 but 19; a line is ended only when something was put on it, so lines whose
// fields are all empty vanish (their labels and separators included).
std::string AddressLines(const FieldTable& fields, const EntryFields& entry) {
  std::string text;
  bool lineStarted = false;
  for (int field = kBuildingField; field <= kYearField; ++field) {
    if (field == kOwnKeyField) continue;
    if (field == kApartmentField && !IsBlank(fields, entry, kApartmentField)) text += "#";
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
