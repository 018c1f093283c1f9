/*
 * Registers two table rows whose handlers call the printer functions and rewrap their results as
 * Result<Json>: an error text passes through unchanged, a sent job answers null and a listing
 * answers the names.
 */
#include "printing/printing_commands.hh"

#include "lib/command_schemas.hh"
#include "printing/printers.hh"

namespace zelvora::printing {

void add_printing_commands(CommandTable& table) {
  using namespace commands;
  table.push_back(make_row(commands::print_raw, [](const PrintRawArgs& a, CommandContext&) {
    const Result<Unit> sent = printing::print_raw(a.printer_name, a.data);
    if (!sent) return Result<Json>(fail(sent.error()));
    return Result<Json>(Json(nullptr));
  }));
  table.push_back(make_row(commands::list_printers, [](const NoArgs&, CommandContext&) {
    Result<std::vector<std::string>> names = printing::list_printers();
    if (!names) return Result<Json>(fail(names.error()));
    return Result<Json>(Json(std::move(*names)));
  }));
}

}  // namespace zelvora::printing
