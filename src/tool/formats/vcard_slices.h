// Reading a large vCard file a slice of cards at a time, so that a job going through its cards
// holds a slice in memory instead of every card of the file.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "tool/formats/vcard.h"

namespace phonedb {

// Reads `text` as ReadVCards reads it, in slices of about `cardsPerSlice` cards, and calls
// `slice` with each slice's cards and errors in file order. The cards' and the errors' card
// numbers and lines are those of the whole file, and together the slices give the cards and
// errors ReadVCards gives for the whole text: a slice starts only at a line that is
// BEGIN:VCARD and nothing else, right after a line that is END:VCARD (empty lines between).
void ReadVCardSlices(std::string_view text, size_t cardsPerSlice,
                     const std::function<void(VCardFile& slice)>& slice);

}  // namespace phonedb
