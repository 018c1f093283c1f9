/*
 * Registers the terminal commands in the application's table. Each row pairs a schema with a
 * handler that unpacks the arguments, calls the function doing the work and passes its result
 * through an `answer` overload, which gives JSON or the same error text. Connect, disconnect and
 * status work on the terminal_state of the command context, whereas the test and write commands
 * are handed a port name and speed instead.
 */
#include "terminal/terminal_commands.hh"

#include <utility>

#include "lib/command_schemas.hh"
#include "terminal/connection.hh"
#include "terminal/system_ports.hh"
#include "terminal/line_probe.hh"

namespace zelvora::terminal {
namespace {

// A record, or its failure, as the page receives it.
template <class T>
Result<Json> answer(Result<T> result) {
  if (!result) return fail(result.error());
  return to_json(*result);
}

// Overload resolution prefers this non-template to the template above for a string result, which
// becomes a JSON string without going through to_json.
Result<Json> answer(Result<std::string> result) {
  if (!result) return fail(result.error());
  return Json(std::move(*result));
}

// Starting from an explicit array makes an empty port list come out as [].
Result<Json> answer(Result<std::vector<SerialPortInfo>> result) {
  if (!result) return fail(result.error());
  Json list = Json::array();
  for (const SerialPortInfo& info : *result) list.push_back(to_json(info));
  return list;
}

}  // namespace

void add_terminal_commands(CommandTable& table) {
  add_terminal_commands(table, enumerate_system_serial_ports);
}

// Rows are appended without a look at what the table holds, so a second call on the same table
// adds them again.
void add_terminal_commands(CommandTable& table, PortEnumerator enumerate) {
  namespace schema = commands;
  using commands::make_row, commands::NoArgs, commands::TerminalPortArgs,
      commands::TerminalWriteHexArgs, commands::TerminalWriteTestArgs;
  // The handler runs after this function has returned, so it owns the enumerator; a captured
  // reference would dangle.
  table.push_back(make_row(schema::list_terminal_ports,
                           [enumerate = std::move(enumerate)](const NoArgs&, CommandContext&) {
                             return answer(terminal::list_terminal_ports(enumerate));
                           }));
  table.push_back(
      make_row(schema::connect_terminal, [](const TerminalPortArgs& a, CommandContext& ctx) {
        return answer(terminal::connect_terminal(ctx.terminal_state, a.port_name, a.baud_rate));
      }));
  table.push_back(make_row(schema::disconnect_terminal, [](const NoArgs&, CommandContext& ctx) {
    return answer(terminal::disconnect_terminal(ctx.terminal_state));
  }));
  table.push_back(
      make_row(schema::terminal_connection_status, [](const NoArgs&, CommandContext& ctx) {
        return answer(terminal::terminal_connection_status(ctx.terminal_state));
      }));
  table.push_back(
      make_row(schema::test_terminal_connection, [](const TerminalPortArgs& a, CommandContext&) {
        return answer(terminal::test_terminal_connection(a.port_name, a.baud_rate));
      }));
  table.push_back(make_row(schema::terminal_write_hex, [](const TerminalWriteHexArgs& a,
                                                          CommandContext&) {
    return answer(terminal::terminal_write_hex(a.port_name, a.baud_rate, a.hex_data, a.timeout_ms));
  }));
  table.push_back(make_row(schema::terminal_write_test, [](const TerminalWriteTestArgs& a,
                                                           CommandContext&) {
    return answer(terminal::terminal_write_test(a.port_name, a.baud_rate, a.message, a.timeout_ms));
  }));
}

}  // namespace zelvora::terminal
