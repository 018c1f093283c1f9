#include "printing/printing_commands.hh"

#include "lib/args.hh"
#include "printing/printers.hh"

namespace zelvora::printing {
namespace {

Result<Json> run_print_raw(const Json& args, CommandContext& /*ctx*/) {
  const ArgReader in(args, "print_raw");
  const std::string printer_name = in.text("printerName");
  const std::vector<std::uint8_t> data = in.bytes("data");
  const Result<Unit> sent = print_raw(printer_name, data);
  if (!sent) return fail(sent.error());
  return Json(nullptr);
}

Result<Json> run_list_printers(const Json& /*args*/, CommandContext& /*ctx*/) {
  Result<std::vector<std::string>> names = list_printers();
  if (!names) return fail(names.error());
  return Json(std::move(names.value()));
}

}  // namespace

void add_printing_commands(CommandTable& table) {
  table.push_back({"print_raw", run_print_raw});
  table.push_back({"list_printers", run_list_printers});
}

}  // namespace zelvora::printing
