// invoke_handler: the application's one command handler. Answers false, touching nothing, when the
// name is not one of the application's commands; otherwise decodes, runs the command to
// completion and stores its answer (record or error text) in `answer`.
//
// Threads: any thread may call it; it holds no lock. Commands guard their own shared state.
#pragma once

#include <optional>
#include <string_view>

#include "lib/command_table.hh"

namespace zelvora {

bool invoke_handler(std::string_view name, const Json& args, CommandContext& ctx,
                    std::optional<Result<Json>>& answer);

// The same dispatch over any table: the name is matched exactly (case and spaces count). A decode
// failure or an exception out of the command becomes the answer's error text.
bool dispatch_command(const CommandTable& table, std::string_view name, const Json& args,
                      CommandContext& ctx, std::optional<Result<Json>>& answer);

// The application's table, assembled once from every module's rows.
const CommandTable& application_commands();

}  // namespace zelvora
