#include "tool/formats/vcard_slices.h"

#include <algorithm>

#include "entry/text_rules.h"

namespace phonedb {

namespace {

// A line that begins a card for certain: BEGIN:VCARD and nothing else.
bool StartsCard(std::string_view line) {
  return line.size() == 11 && UpperCased(line) == "BEGIN:VCARD";
}

// A line that ends a card for certain: END:VCARD and nothing else.
bool EndsCard(std::string_view line) {
  return line.size() == 9 && UpperCased(line) == "END:VCARD";
}

// The number of the last card a slice began: every card begun is read or named by an error.
int CardsOf(const VCardFile& file) {
  int cards = 0;
  for (const VCard& card : file.cards) cards = std::max(cards, card.number);
  for (const VCardError& error : file.errors) cards = std::max(cards, error.card);
  return cards;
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
  bool previousEndsCard = false;  // the last line that was not empty closed a card
  auto emit = [&](size_t end) {
    VCardFile file = ReadVCards(text.substr(sliceStart, end - sliceStart), sliceLine, cardsBefore);
    cardsBefore = std::max(cardsBefore, CardsOf(file));
    slice(file);
  };
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) end = text.size();
    std::string_view physical = text.substr(position, end - position);
    if (StartsCard(physical) && !previousSoftBreak) {
      if (inSlice >= cardsPerSlice && previousEndsCard) {
        emit(position);
        sliceStart = position;
        sliceLine = line;
        inSlice = 0;
      }
      ++inSlice;
    }
    previousSoftBreak = !physical.empty() && physical.back() == '=';
    if (!physical.empty()) previousEndsCard = EndsCard(physical);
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
