#include "tool/formats/card_merge.h"

#include <map>
#include <vector>

#include "core/text_rules.h"
#include "tool/formats/sync_cards.h"

namespace phonedb {

namespace {

// One content line of the file as it stands: its physical lines with their line ends, and
// the line unfolded.
struct RawLine {
  std::string bytes;
  std::string unfolded;
};

bool IsContinuation(std::string_view physical, const std::string& previous) {
  if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) return true;
  // A 2.1 quoted-printable value goes on after a soft line break ("=" at the end).
  return !previous.empty() && previous.back() == '=' &&
         UpperCased(previous.substr(0, previous.find(':'))).find("QUOTED-PRINTABLE") !=
             std::string::npos;
}

std::vector<RawLine> RawLines(std::string_view text) {
  std::vector<RawLine> lines;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) end = text.size();
    size_t next = end;
    if (next < text.size())
      next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
    std::string_view physical = text.substr(position, end - position);
    std::string_view bytes = text.substr(position, next - position);
    position = next;
    if (!lines.empty() && IsContinuation(physical, lines.back().unfolded)) {
      lines.back().bytes.append(bytes);
      if (physical[0] == ' ' || physical[0] == '\t') {
        lines.back().unfolded.append(physical.substr(1));
      } else {
        lines.back().unfolded.pop_back();
        lines.back().unfolded.append(physical);
      }
    } else {
      lines.push_back({std::string(bytes), std::string(physical)});
    }
  }
  return lines;
}

// The property of one unfolded line, read as a card's line is read; nothing when the line
// is empty or a frame line (BEGIN, END, VERSION).
std::optional<VCardProperty> PropertyOf(const std::string& unfolded) {
  VCardFile file = ReadVCards("BEGIN:VCARD\r\n" + unfolded + "\r\nEND:VCARD\r\n");
  if (file.cards.size() != 1 || file.cards[0].properties.size() != 1) return std::nullopt;
  return file.cards[0].properties[0];
}

// The entry card's content lines without its frame and UID, each ended by `lineEnd`.
std::string NewLines(const VCard& entryCard, const std::string& lineEnd) {
  VCard card = entryCard;
  std::erase_if(card.properties, [](const VCardProperty& p) { return p.name == "UID"; });
  std::string written = WriteVCard(card);
  const std::string head = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  const std::string tail = "END:VCARD\r\n";
  written = written.substr(head.size(), written.size() - head.size() - tail.size());
  if (lineEnd == "\r\n") return written;
  std::string converted;
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n') continue;
    converted += written[i];
  }
  return converted;
}

bool IsFrameLine(const std::string& unfolded, const char* name) {
  return UpperCased(unfolded).rfind(name, 0) == 0;
}

}  // namespace

std::optional<std::string> MergeCard(std::string_view oldFile, const VCard& entryCard,
                                     const FieldTable& fields) {
  VCardFile old = ReadVCards(oldFile);
  if (old.cards.size() != 1 || !old.errors.empty()) return std::nullopt;
  const IncomingEntry read = SyncEntryOfCard(old.cards[0], fields);
  std::vector<RawLine> lines = RawLines(oldFile);
  std::string lineEnd = "\r\n";
  if (!lines.empty() && lines[0].bytes.find('\r') == std::string::npos) lineEnd = "\n";
  const std::string added = NewLines(entryCard, lineEnd);

  std::string merged;
  std::map<std::string, int> occurrences;
  bool placed = false;
  bool inCard = false;
  for (const RawLine& line : lines) {
    if (IsFrameLine(line.unfolded, "BEGIN:VCARD")) inCard = true;
    if (inCard && IsFrameLine(line.unfolded, "END:VCARD")) {
      if (!placed) merged += added;
      placed = true;
      inCard = false;
    }
    std::optional<VCardProperty> property;
    if (inCard) property = PropertyOf(line.unfolded);
    if (property && property->name != "VERSION" &&
        EntryHoldsProperty(*property, occurrences[property->name]++, read)) {
      if (!placed) merged += added;
      placed = true;
      continue;
    }
    merged += line.bytes;
  }
  return merged;
}

}  // namespace phonedb
