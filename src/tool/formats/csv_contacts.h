// The CSV files address books export: Google Contacts, Outlook, Thunderbird and their kin,
// recognised by the names of their header's columns, in any column order and case.
//
//   column (as the programs name it)                       goes to
//   First Name, Given Name                                 FIRST NAME
//   Middle Name, Additional Name                           2ND NAME
//   Last Name, Family Name, Surname                        LAST NAME
//   Name, Display Name, Full Name                          the names, split as FN is, when
//                                                          the columns above are empty
//   E-mail Address, E-mail 2 Address, Primary Email,       an e-mail address (MISC); several
//   Secondary Email, Email, E-mail N - Value               in one cell are split at ":::"
//   Home Phone, Business Phone, Work Phone, Mobile Phone,  a number of the kind its name
//   Mobile Number, Home Fax, Business Fax, Fax Number,     says (fax, mobile or cell, work or
//   Pager, Other Phone, Car Phone, ... (any column whose   business, home, other) and labelled
//   name ends in Phone, Phone 2, Number or Fax)            by it
//   Phone N - Value with Phone N - Type or - Label         a number of that type ("Mobile",
//                                                          "Work Fax"); ":::" separates several
//   Home / Business / Work / Other Street (2, 3),           the address: of the first group
//   Home Address (2), ... City, State, Postal Code,        with a part, in the order home,
//   ZipCode, Country(/Region), PO Box; Address N -         Address 1, 2, ..., business or
//   Street, City, Region, Postal Code, Country, PO Box,    work, other; a street's leading
//   Extended Address                                       number is the BUILDING NO
//   Company, Organization (Name), Organization N - Name,   organisation (MISC)
//   Department, Organization (N -) Department
//   Job Title, Organization (N -) Title                    title (MISC)
//   Notes                                                  a note (MISC)
//
// Columns kept for bookkeeping (E-mail Type, Display Name fields, Group Membership, Labels,
// Photo, File As, Yomi and Phonetic names, Initials, Sensitivity, Priority, Address N -
// Formatted while other parts are filled, the Type or Label of a value that has no field) are
// passed over; any other column with a value is
// named in the entry's leftOut.
#pragma once

#include <vector>

#include "entry/configuration.h"
#include "tool/formats/csv.h"
#include "tool/formats/incoming_entry.h"

namespace phonedb {

// Whether `header` is such an export's: a column of it names a name, an e-mail address or a
// telephone number as above.
bool IsContactsHeader(const CsvRow& header);

// The entries of such a file's records, for a table of `fieldCount` fields.
std::vector<IncomingEntry> EntriesOfContactsCsv(const CsvFile& file, size_t fieldCount);

}  // namespace phonedb
