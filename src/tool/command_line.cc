#include "tool/command_line.h"

#include <CLI/CLI.hpp>

namespace phonedb {

namespace {

CLI::App* AddJob(CLI::App& app, ToolRequest& request, ToolJob job, const std::string& name,
                 const std::string& description) {
  CLI::App* command = app.add_subcommand(name, description);
  command
      ->add_option("--directory", request.directory,
                   "the directory that holds database and phno2key.txt (default: the "
                   "current directory)")
      ->type_name("DIR");
  command->callback([&request, job] { request.job = job; });
  return command;
}

// A job that changes the files waits for another program to give up the lock.
void AddWait(CLI::App* job, ToolRequest& request) {
  job->add_option("--wait", request.waitSeconds,
                  "how long to wait for another program to release database (default: 5; 0: "
                  "refuse at once)")
      ->type_name("SECONDS")
      ->check(CLI::NonNegativeNumber);
}

void DescribeJobs(CLI::App& app, ToolRequest& request) {
  AddJob(app, request, ToolJob::kCheck, "check",
         "check database and phno2key.txt and report every problem");
  AddWait(AddJob(app, request, ToolJob::kRebuildIndex, "rebuild-index",
                 "write phno2key.txt afresh from the stored entries"),
          request);

  CLI::App* find = AddJob(app, request, ToolJob::kFind, "find",
                          "list the entries that contain every given word or number");
  find->add_option("TEXT", request.words, "words (any case) or digits of a telephone number")
      ->required();
  find->add_flag("--long", request.longListing, "show the whole entries");

  CLI::App* show = AddJob(app, request, ToolJob::kShow, "show", "show one entry");
  show->add_option("KEY", request.key, "the entry's key")->required();

  CLI::App* exporter =
      AddJob(app, request, ToolJob::kExport, "export", "write every entry in key order");
  std::vector<std::string> formatNames;
  for (const ExportFormatRow& row : ExportFormats()) formatNames.emplace_back(row.name);
  exporter
      ->add_option_function<std::string>(
          "--format",
          [&request](const std::string& name) { request.format = *ExportFormatNamed(name); },
          "csv, vcard or text")
      ->required()
      ->check(CLI::IsMember(formatNames));
  exporter->add_option("--output", request.output, "the file to write (default: standard output)")
      ->type_name("FILE");

  CLI::App* importer =
      AddJob(app, request, ToolJob::kImport, "import", "store the entries of a CSV or vCard file");
  importer->add_option("FILE", request.input, "the file to read; - for standard input")->required();
  importer->add_flag("--replace", request.replace, "replace entries whose key exists");
  importer->add_flag("--strict", request.strict,
                     "refuse an entry that cannot be stored unchanged, instead of joining its "
                     "lines, transliterating its letters and cutting what is too long");
  // Transliteration is what the import does unless --strict; the flag stays for the
  // command lines written before.
  importer->add_flag("--transliterate")->description("what the import does without --strict");
  AddWait(importer, request);

  CLI::App* backup = AddJob(app, request, ToolJob::kBackup, "backup",
                            "copy database and phno2key.txt consistently");
  backup->add_option("DEST_DIR", request.destination, "the directory to copy them to")->required();

  AddJob(app, request, ToolJob::kCompact, "compact",
         "rebuild database with every block full, to make room");

  CLI::App* remove = AddJob(app, request, ToolJob::kRemove, "remove",
                            "purge the entries of the given keys, as F4 does");
  remove->add_option("KEY", request.keys, "the keys of the entries to purge")->required();
  AddWait(remove, request);

  CLI::App* sync =
      AddJob(app, request, ToolJob::kSync, "sync",
             "keep the entries and a folder of card files (a vdir) in step, both ways");
  sync->add_option("VDIR", request.vdir, "the folder of .vcf files, one card each")->required();
  AddWait(sync, request);
}

bool IsJob(CLI::App& app, const std::string& name) {
  return !app.get_subcommands([&name](CLI::App* job) { return job->get_name() == name; }).empty();
}

}  // namespace

std::string ToolVersion() {
  return std::string("phonedb-tool ") + PHONEDB_VERSION;
}

ParsedCommandLine ParseToolCommandLine(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err) {
  ToolRequest request;
  CLI::App app(
      "Checks, repairs, searches, exports, imports, backs up and syncs a phonedb directory.",
      "phonedb-tool");
  app.set_version_flag("--version", ToolVersion());
  app.require_subcommand(1);
  DescribeJobs(app, request);
  if (argc > 1 && argv[1][0] != '-' && !IsJob(app, argv[1])) {
    err << kToolMessagePrefix << "unknown subcommand " << argv[1] << "\n"
        << kToolMessagePrefix << "see 'phonedb-tool --help'\n";
    return {std::nullopt, kToolUsage};
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {
      app.exit(error, out, err);
      return {std::nullopt, kToolSuccess};
    }
    err << kToolMessagePrefix << error.what() << "\n"
        << kToolMessagePrefix << "see 'phonedb-tool --help'\n";
    return {std::nullopt, kToolUsage};
  }
  return {request, kToolSuccess};
}

}  // namespace phonedb
