#include "editor/read_by_words_command.h"

#include "editor/entry_of_key.h"
#include "entry/entry_image.h"
#include "entry/word_match.h"
#include "entry/word_search.h"
#include "form/entry_form.h"

namespace phonedb {

void ReadByWordsCommand(Program& program) {
  const std::vector<std::string> words = WordsOfValue(program.entry[kKeyField]);
  ShowStatus(program, "Searching...");
  std::optional<WordSearchMemory>& last = program.editor.lastWordSearch;
  std::optional<std::string> after;
  if (last && last->words == words) after = last->key;
  WordSearch search =
      FindEntryByWords(program.store, program.config.tableNumber, program.fields, words, after);
  if (IsSoftwareError(search.status)) {
    ReportStatus(program, "READ SOFTWARE ERROR");
  } else if (!search.key) {
    ReportStatus(program, "No entry found");
  } else {
    last = WordSearchMemory{words, *search.key};
    ShowEntryOfKey(program, *search.key);
  }
}

}  // namespace phonedb
