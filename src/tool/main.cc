// phonedb-tool: the command-line companion of phonedb.
#include <iostream>

#include "tool/command_line.h"
#include "tool/run_tool.h"

int main(int argc, char** argv) {
  phonedb::ParsedCommandLine parsed =
      phonedb::ParseToolCommandLine(argc, argv, std::cout, std::cerr);
  if (!parsed.request) return parsed.exitStatus;
  return phonedb::RunTool(*parsed.request, std::cout, std::cerr);
}
