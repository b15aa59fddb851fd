#include "editor/read_by_words_command.h"

#include "editor/entry_of_key.h"
#include "entry/entry_image.h"
#include "entry/word_match.h"
#include "entry/word_search.h"
#include "form/entry_form.h"

namespace phonedb {

void ReadByWordsCommand(ScreenSession& screen) {
  const std::vector<std::string> words = WordsOfValue(screen.entry[kKeyField]);
  ShowStatus(screen, "Searching...");
  std::optional<WordSearchMemory>& last = screen.editor.lastWordSearch;
  std::optional<std::string> after;
  if (last && last->words == words) after = last->key;
  WordSearch search = FindEntryByWords(screen.entries, words, after);
  switch (search.status) {
    case EntryStatus::kDone:
      last = WordSearchMemory{words, *search.key};
      ShowEntryOfKey(screen, *search.key);
      break;
    case EntryStatus::kNotDone:
      ReportStatus(screen, "No entry found");
      break;
    case EntryStatus::kSoftwareError:
      ReportStatus(screen, "READ SOFTWARE ERROR");
      break;
  }
}

}  // namespace phonedb
