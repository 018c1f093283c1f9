#include "printing/printing_commands.hh"

namespace zelvora::printing {

void add_printing_commands(CommandTable& /*table*/) {}

}  // namespace zelvora::printing
