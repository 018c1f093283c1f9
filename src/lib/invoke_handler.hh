// invoke_handler: the application's one command handler. Answers false, touching nothing, when the
// name is not one of the application's commands; otherwise decodes, runs the command to
// completion and stores its answer (record or error text) in `answer`.
#pragma once

#include <optional>
#include <string_view>

#include "lib/command_table.hh"

namespace zelvora {

bool invoke_handler(std::string_view name, const Json& args, CommandContext& ctx,
                    std::optional<Result<Json>>& answer);

}  // namespace zelvora
