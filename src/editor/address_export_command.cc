#include "editor/address_export_command.h"

#include "form/entry_form.h"
#include "output/address_export.h"

namespace phonedb {

void AddressExportCommand(ScreenSession& screen) {
  AppendAddressBlock(screen.entries.PathOf("ADDRESS.TXT"), screen.entries.fields, screen.entry);
  ReportStatus(screen, "Fields put in Address.txt");
}

}  // namespace phonedb
