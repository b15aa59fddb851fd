#include "tool/formats/vcard_slices.h"

#include <algorithm>

#include "core/text_rules.h"

namespace phonedb {

namespace {

// A line that begins a card for certain: BEGIN:VCARD and nothing else.
bool StartsCard(std::string_view line) {
  return line.size() == 11 && UpperCased(line) == "BEGIN:VCARD";
}

// The BEGIN:VCARD lines the reading of a slice met: the highest card number it gives, as
// every card it begins ends up read or named by an error.
int CardsOf(const VCardFile& file) {
  int cards = 0;
  for (const VCard& card : file.cards) cards = std::max(cards, card.number);
  for (const VCardError& error : file.errors) cards = std::max(cards, error.card);
  return cards;
}

// Renumbers a slice's cards and errors as the whole file counts them.
void Renumber(VCardFile& file, int cardsBefore, int linesBefore) {
  for (VCard& card : file.cards) {
    card.number += cardsBefore;
    card.line += linesBefore;
  }
  for (VCardError& error : file.errors) {
    if (error.card > 0) error.card += cardsBefore;
    error.line += linesBefore;
  }
}

}  // namespace

void ReadVCardSlices(std::string_view text, size_t cardsPerSlice,
                     const std::function<void(VCardFile& slice)>& slice) {
  size_t sliceStart = 0;
  int sliceLine = 0;    // lines before the slice
  int cardsBefore = 0;  // cards the slices before it began
  size_t inSlice = 0;   // BEGIN:VCARD lines of the slice so far
  int line = 0;
  bool previousSoftBreak = false;
  auto emit = [&](size_t end) {
    VCardFile file = ReadVCards(text.substr(sliceStart, end - sliceStart));
    int cards = CardsOf(file);
    Renumber(file, cardsBefore, sliceLine);
    cardsBefore += cards;
    slice(file);
  };
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) end = text.size();
    std::string_view physical = text.substr(position, end - position);
    if (StartsCard(physical) && !previousSoftBreak) {
      if (inSlice >= cardsPerSlice) {
        emit(position);
        sliceStart = position;
        sliceLine = line;
        inSlice = 0;
      }
      ++inSlice;
    }
    previousSoftBreak = !physical.empty() && physical.back() == '=';
    ++line;
    position = end;
    if (position < text.size()) {
      position +=
          (text[position] == '\r' && position + 1 < text.size() && text[position + 1] == '\n') ? 2
                                                                                               : 1;
    }
  }
  emit(text.size());
}

}  // namespace phonedb
