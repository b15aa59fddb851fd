// sync: the entries of a directory and a vdir (a folder of .vcf files, one card each, as
// vdirsyncer keeps one in step with a CardDAV server) kept in step both ways, under the
// exclusive lock.
//
// Each entry is paired with one card file; the sync state (sync_state.h) holds the pairs and
// what both sides were at the last sync, so that a side's change is told from the other's:
// - an entry added or changed is written to its card: a new card file named after the UID
//   (sync_sides.h's CardFileName), or its card merged (card_merge.h), so that what the
//   entry does not hold stays in the card;
// - a card added or changed is written to its entry through the import's checks and
//   write (import_job.h's ImportEntry), its messages reported;
// - an entry purged removes its file, a file removed purges its entry; a side that changed
//   while the other removed it is written again to the other side, never lost;
// - both changed: when they hold the same, nothing is written; otherwise the newer wins
//   (sync_conflict.h) and the other is kept as a copy in the conflict folder beside the vdir;
// - at a first meeting (no pair yet) an entry and a card are paired by the UID of the entry's
//   own card, else by the card's X-PHONEDB-KEY, else by names and first number, and treated
//   as both changed.
// Every card file is written to a temporary name in the vdir and renamed; every entry change
// is journalled as F2 and F4 journal theirs; the state is replaced whole at the end, and only
// when it changed. A stop at any moment loses nothing: the next sync finds the sides that
// were written already in step with each other and pairs them again.
#pragma once

#include <ostream>

#include "tool/command_line.h"
#include "tool/jobs/tool_session.h"

namespace phonedb {

// Syncs the session's directory with request.vdir. A VDIR that does not exist or is not a
// folder is reported with exit status 2 before anything is opened. A state that names
// another vdir, or is damaged, is reported and nothing is changed; so is a side that holds
// nothing at all when the last sync paired entries and cards and the other side still holds
// some (emptied by mistake, more likely than on purpose). Each change is a line on
// `out`, then the summary "entries written 1, purged 0; cards written 2, removed 0;
// conflicts 0". 0 when every change was made; 1 when a card was refused or could not be read
// or a file could not be written (those are tried again by the next sync).
[[nodiscard]] int RunSync(ToolSession& session, const ToolRequest& request, std::ostream& out,
                          std::ostream& err);

}  // namespace phonedb
