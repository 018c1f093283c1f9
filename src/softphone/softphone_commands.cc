#include "softphone/softphone_commands.hh"

namespace zelvora::softphone {

void add_softphone_commands(CommandTable& /*table*/) {}

}  // namespace zelvora::softphone
