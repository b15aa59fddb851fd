#include "tool/jobs/export_job.h"

#include "output/listing.h"
#include "platform/cp437.h"
#include "tool/formats/csv.h"
#include "tool/formats/csv_entries.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/vcard.h"
#include "tool/formats/vcard_entries.h"
#include "tool/jobs/stored_entries.h"
#include "tool/replace_file.h"

namespace phonedb {

std::string ListingText(const FieldTable& fields, const EntryFields& entry) {
  std::string bytes;
  for (const std::string& chunk : BuildListing(fields, entry)) bytes += chunk;
  // Every line of the listing ends with a carriage return; the bytes between are the values.
  std::string text;
  size_t start = 0;
  for (size_t end; (end = bytes.find('\r', start)) != std::string::npos; start = end + 1) {
    text += Cp437ToUtf8(std::string_view(bytes).substr(start, end - start)) + "\n";
  }
  return text;
}

int RunExport(Program& program, const ToolRequest& request, std::ostream& out, std::ostream& err) {
  std::string bytes;
  if (request.format == "csv") AppendCsvRow(bytes, CsvHeader(program.fields));
  StoreStatus status = VisitStoredEntries(program, [&](const EntryFields& entry) {
    if (request.format == "text") {
      bytes += ListingText(program.fields, entry);
    } else if (request.format == "csv") {
      AppendCsvRow(bytes, TextsOfEntry(entry, program.fields));
    } else {
      bytes += WriteVCard(CardOfEntry(TextsOfEntry(entry, program.fields)));
    }
    return true;
  });
  if (status != StoreStatus::kOk) {
    err << kToolMessagePrefix << "the store cannot be read (status " << status
        << "): run phonedb-tool check\n";
    return kToolProblems;
  }
  if (request.output.empty()) {
    out << bytes;
    out.flush();
    if (!out) {
      err << kToolMessagePrefix << "cannot write to standard output\n";
      return kToolProblems;
    }
    return kToolSuccess;
  }
  std::string problem = ReplaceFile(request.output, bytes);
  if (!problem.empty()) {
    err << kToolMessagePrefix << problem << "\n";
    return kToolProblems;
  }
  return kToolSuccess;
}

}  // namespace phonedb
