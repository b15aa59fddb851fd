#include "editor/address_export_command.h"

#include "form/entry_form.h"
#include "output/address_export.h"

namespace phonedb {

void AddressExportCommand(Program& program) {
  AppendAddressBlock(program.PathOf("ADDRESS.TXT"), program.fields, program.entry);
  ReportStatus(program, "Fields put in Address.txt");
}

}  // namespace phonedb
