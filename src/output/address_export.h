// F7: the current entry appended to ADDRESS.TXT as an address block.
//
// A block is a few lines without captions, each ended by CR LF, then an empty line:
//   Reference: KEY (THIS RECORD'S KEY)
//   first, second and third name, last name          (only when a name is given)
//   building number, street, street type, # apt      (only when one of them is given)
//   city, post office's city, metro area             (only when one of them is given)
//   province, country, postal code                   (only when one of them is given)
//   Phone: line 1, 2, 3 Fax: fax
//   Other references: associated keys 1 to 9
//   misc                                             (only when given)
//   weekday month day year                           (only when one of them is given)
// Every value is trimmed of blanks at both ends; blanks inside stay.
#pragma once

#include <string>

#include "entry/configuration.h"

namespace phonedb {

// The block for `entry`, CR LF line ends included; `fields` gives each value's width, by which
// a blank value is told.
std::string AddressBlock(const FieldTable& fields, const EntryFields& entry);

// Appends the block to the file at `path` (ADDRESS.TXT in the program; created when absent).
// Changes neither the entry nor the screen. A file-system failure ends the program.
void AppendAddressBlock(const std::string& path, const FieldTable& fields,
                        const EntryFields& entry);

}  // namespace phonedb
