// find and show: entries picked by words or by key, as one line each or as the listing.
#pragma once

#include <ostream>
#include <string>

#include "entry/entry_session.h"
#include "tool/command_line.h"

namespace phonedb {

// The line find shows for an entry: the key (10 characters), the full name, the first
// telephone number (phone lines 1 to 3, then the fax) and the first place given (city, post
// office's city, metro area, province, country), separated by two blanks, the name and the
// number padded so that the columns line up for names of up to 30 characters.
std::string FoundLine(const FieldTable& fields, const EntryFields& entry);

// find: every entry holding every word of request.words (word_match.h), in key order, as
// FoundLine or, with --long, as the listing. 0 when some entry matched, 1 when none did
// (with a message) or the store cannot be read.
[[nodiscard]] int RunFind(EntrySession& session, const ToolRequest& request, std::ostream& out,
                          std::ostream& err);

// show: the listing of the entry under request.key (upper-cased as the form does); 1 with a
// message when there is none.
[[nodiscard]] int RunShow(EntrySession& session, const ToolRequest& request, std::ostream& out,
                          std::ostream& err);

}  // namespace phonedb
