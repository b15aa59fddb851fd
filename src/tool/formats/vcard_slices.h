// Reading a large vCard file a slice of cards at a time, so that a job going through its cards
// holds a slice in memory instead of every card of the file.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "tool/formats/vcard.h"

namespace phonedb {

// Reads `text` as ReadVCards reads it, in slices of `cardsPerSlice` cards (the last may have
// fewer), and calls `slice` with each slice's cards and the errors found while they were read,
// in file order: together the slices give the cards and errors ReadVCards gives for the whole
// text, with the same card numbers and lines.
void ReadVCardSlices(std::string_view text, size_t cardsPerSlice,
                     const std::function<void(VCardFile& slice)>& slice);

}  // namespace phonedb
