#include "tool/formats/card_merge.h"

#include <map>
#include <vector>

#include "entry/text_rules.h"
#include "tool/formats/sync_cards.h"

namespace phonedb {

namespace {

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

// Whether the line is the card's BEGIN:VCARD or END:VCARD (`frame` "BEGIN" or "END"), as the
// reader tells them.
bool IsFrame(const std::optional<VCardProperty>& property, const char* frame) {
  return property && property->name == frame && UpperCased(property->value) == "VCARD";
}

// The properties an entry takes only the first (ADR, NOTE) or the first four (TEL) of.
bool IsRankedName(const std::string& name) {
  return name == "ADR" || name == "NOTE" || name == "TEL";
}

}  // namespace

std::optional<std::string> MergeCard(std::string_view oldFile, const VCard& entryCard,
                                     const FieldTable& fields) {
  VCardFile old = ReadVCards(oldFile);
  if (old.cards.size() != 1 || !old.errors.empty()) return std::nullopt;
  const IncomingEntry read = SyncEntryOfCard(old.cards[0], fields);
  const std::vector<VCardLine> lines = SplitVCardLines(oldFile);
  std::string lineEnd = "\r\n";
  if (!lines.empty() && oldFile.substr(lines[0].begin, lines[0].end - lines[0].begin).find('\r') ==
                            std::string_view::npos) {
    lineEnd = "\n";
  }
  const std::string added = NewLines(entryCard, lineEnd);

  std::string merged;
  std::map<std::string, int> occurrences;
  bool placed = false;
  bool inCard = false;
  size_t copied = 0;  // the bytes before this have been dealt with
  for (const VCardLine& line : lines) {
    merged.append(oldFile.substr(copied, line.begin - copied));  // empty lines stay
    copied = line.end;
    const std::optional<VCardProperty> property = ReadVCardLine(line.text);
    if (IsFrame(property, "BEGIN")) inCard = true;
    if (inCard && IsFrame(property, "END")) {
      if (!placed) merged += added;
      placed = true;
      inCard = false;
    }
    const bool content =
        inCard && property && !IsFrame(property, "BEGIN") && property->name != "VERSION";
    const bool held = content && EntryHoldsProperty(*property, occurrences[property->name]++, read);
    // The entry's lines go before every address, note and number the card keeps, so that a
    // reading of the card gives them their places first.
    if (!placed && (held || (content && IsRankedName(property->name)))) {
      merged += added;
      placed = true;
    }
    if (!held) merged.append(oldFile.substr(line.begin, line.end - line.begin));
  }
  merged.append(oldFile.substr(copied));
  return merged;
}

}  // namespace phonedb
