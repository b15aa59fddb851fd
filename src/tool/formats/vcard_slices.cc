#include "tool/formats/vcard_slices.h"

namespace phonedb {

void ReadVCardSlices(std::string_view text, size_t cardsPerSlice,
                     const std::function<void(VCardFile& slice)>& slice) {
  VCardFile file;
  // A slice is handed on when the card after its last one comes, so that the last slice is
  // never empty but in a file without cards.
  ReadVCardsOneByOne(
      text,
      [&](VCard& card) {
        if (file.cards.size() >= cardsPerSlice) {
          slice(file);
          file = VCardFile{};
        }
        file.cards.push_back(std::move(card));
      },
      [&file](VCardError& error) { file.errors.push_back(std::move(error)); });
  slice(file);
}

}  // namespace phonedb
