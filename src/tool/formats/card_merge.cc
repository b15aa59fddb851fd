#include "tool/formats/card_merge.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "tool/formats/entry_texts.h"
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

// What becomes of one line of the old card.
enum class FateKind {
  kKept,  // stays byte for byte
  kHeld,  // the entry holds it: its lines take its place
  kEnd    // the card's END:VCARD
};
struct Fate {
  FateKind kind = FateKind::kKept;
  bool ranked = false;  // a kept ADR, NOTE or TEL (IsRankedName)
  std::string piece;    // the MISC piece it gives (MiscPieceOf), when no field holds it
};

std::vector<Fate> FatesOf(const std::vector<VCardLine>& lines, const FittedEntry& fitted,
                          const FieldTable& fields) {
  std::vector<Fate> fates(lines.size());
  std::map<std::string, int> occurrences;
  bool inCard = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::optional<VCardProperty> property = ReadVCardLine(lines[i].text);
    if (IsFrame(property, "BEGIN")) inCard = true;
    if (inCard && IsFrame(property, "END")) {
      fates[i].kind = FateKind::kEnd;
      inCard = false;
      continue;
    }
    if (!inCard || !property || IsFrame(property, "BEGIN") || property->name == "VERSION") continue;
    if (EntryHoldsProperty(*property, occurrences[property->name]++, fitted, fields)) {
      fates[i].kind = FateKind::kHeld;
      continue;
    }
    fates[i].ranked = IsRankedName(property->name);
    fates[i].piece = MiscPieceOf(*property, fields);
  }
  // Only the first END:VCARD ends the card the entry's lines go into.
  bool ended = false;
  for (Fate& fate : fates) {
    if (fate.kind == FateKind::kEnd && std::exchange(ended, true)) fate.kind = FateKind::kKept;
  }
  return fates;
}

// Takes out of the entry's card what says `piece` again: the EMAIL or TEL that gives it, or,
// for an organisation or title, that piece of its NOTE.  When the card does not carry
// the piece (nothing then).
void TakeCarried(VCard& card, const std::string& piece, const FieldTable& fields) {
  for (auto it = card.properties.begin(); it != card.properties.end(); ++it) {
    if ((it->name == "EMAIL" || it->name == "TEL") && MiscPieceOf(*it, fields) == piece) {
      card.properties.erase(it);
      return;
    }
  }
  for (auto it = card.properties.begin(); it != card.properties.end(); ++it) {
    if (it->name != "NOTE") continue;
    std::vector<std::string> pieces = MiscPieces(UnescapeVCardText(it->value));
    auto found = std::find(pieces.begin(), pieces.end(), piece);
    if (found == pieces.end()) return;
    pieces.erase(found);
    std::string rest;
    for (const std::string& p : pieces) rest += (rest.empty() ? "" : "; ") + p;
    if (rest.empty()) {
      card.properties.erase(it);
    } else {
      it->value = EscapeVCardText(rest);
    }
    return;
  }
  return;
}

}  // namespace

std::optional<std::string> MergeCard(std::string_view oldFile, const VCard& entryCard,
                                     const FieldTable& fields) {
  VCardFile old = ReadVCards(oldFile);
  if (old.cards.size() != 1 || !old.errors.empty()) return std::nullopt;
  const FittedEntry fitted = SyncFitCard(old.cards[0], fields);
  const std::vector<VCardLine> lines = SplitVCardLines(oldFile);
  std::string lineEnd = "\r\n";
  if (!lines.empty() && oldFile.substr(lines[0].begin, lines[0].end - lines[0].begin).find('\r') ==
                            std::string_view::npos) {
    lineEnd = "\n";
  }

  // What each line becomes, decided before the entry's lines are made: those lines lose what
  // a kept line already says. A line that gives a piece of MISC stays as the card wrote it
  // even when the entry no longer holds the piece: the card keeps what it had.
  const std::vector<Fate> fates = FatesOf(lines, fitted, fields);
  VCard card = entryCard;
  for (const Fate& fate : fates) {
    if (!fate.piece.empty()) TakeCarried(card, fate.piece, fields);
  }
  const std::string added = NewLines(card, lineEnd);

  std::string merged;
  bool placed = false;
  size_t copied = 0;  // the bytes before this have been dealt with
  for (size_t i = 0; i < lines.size(); ++i) {
    const VCardLine& line = lines[i];
    merged.append(oldFile.substr(copied, line.begin - copied));  // empty lines stay
    copied = line.end;
    // The entry's lines go before every address, note and number the card keeps, so that a
    // reading of the card gives them their places first.
    if (!placed &&
        (fates[i].kind == FateKind::kEnd || fates[i].kind == FateKind::kHeld || fates[i].ranked)) {
      merged += added;
      placed = true;
    }
    if (fates[i].kind != FateKind::kHeld) {
      merged.append(oldFile.substr(line.begin, line.end - line.begin));
    }
  }
  merged.append(oldFile.substr(copied));
  return merged;
}

}  // namespace phonedb
