// The argument schemas of the application's 24 commands, written once: each command's page keys,
// their types and their decoding order. Module rows are built from these (make_row), and the
// dispatcher's tests decode every command through the same schemas, so the two cannot drift.
//
// Decoding goes key by key in the listed order through ArgReader; the first failing key throws
// DecodeError with the page's text and later keys are not looked at. Values the shell supplies
// (application handle, TerminalState) come from CommandContext, never from the arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/args.hh"
#include "lib/command_table.hh"

namespace zelvora::commands {

// One page key: its camelCase name and the field it decodes into. The field's type picks the
// decoder: text, optional text, u32, i64, optional u64 or byte array.
template <class Args, class Field>
struct Key {
  std::string_view name;
  Field Args::*field;
};

template <class Args, class Field>
constexpr Key<Args, Field> key(std::string_view name, Field Args::*field) {
  return {name, field};
}

// --- argument records, one per shape (several commands share one) ---

struct NoArgs {
  static constexpr auto keys() { return std::tuple<>{}; }
};

struct PrintRawArgs {
  std::string printer_name;
  std::vector<std::uint8_t> data;
  static constexpr auto keys() {
    return std::tuple{key("printerName", &PrintRawArgs::printer_name),
                      key("data", &PrintRawArgs::data)};
  }
};

struct TerminalPortArgs {
  std::string port_name;
  std::uint32_t baud_rate = 0;
  static constexpr auto keys() {
    return std::tuple{key("portName", &TerminalPortArgs::port_name),
                      key("baudRate", &TerminalPortArgs::baud_rate)};
  }
};

struct TerminalWriteHexArgs {
  std::string port_name;
  std::uint32_t baud_rate = 0;
  std::string hex_data;
  std::optional<std::uint64_t> timeout_ms;
  static constexpr auto keys() {
    return std::tuple{key("portName", &TerminalWriteHexArgs::port_name),
                      key("baudRate", &TerminalWriteHexArgs::baud_rate),
                      key("hexData", &TerminalWriteHexArgs::hex_data),
                      key("timeoutMs", &TerminalWriteHexArgs::timeout_ms)};
  }
};

struct TerminalWriteTestArgs {
  std::string port_name;
  std::uint32_t baud_rate = 0;
  std::optional<std::string> message;
  std::optional<std::uint64_t> timeout_ms;
  static constexpr auto keys() {
    return std::tuple{key("portName", &TerminalWriteTestArgs::port_name),
                      key("baudRate", &TerminalWriteTestArgs::baud_rate),
                      key("message", &TerminalWriteTestArgs::message),
                      key("timeoutMs", &TerminalWriteTestArgs::timeout_ms)};
  }
};

struct SoftphoneRegisterArgs {
  std::int64_t line_id = 0;
  std::string username;
  std::string password;
  std::string host;
  std::uint32_t port = 0;
  static constexpr auto keys() {
    return std::tuple{key("lineId", &SoftphoneRegisterArgs::line_id),
                      key("username", &SoftphoneRegisterArgs::username),
                      key("password", &SoftphoneRegisterArgs::password),
                      key("host", &SoftphoneRegisterArgs::host),
                      key("port", &SoftphoneRegisterArgs::port)};
  }
};

struct LineArgs {
  std::int64_t line_id = 0;
  static constexpr auto keys() { return std::tuple{key("lineId", &LineArgs::line_id)}; }
};

struct MakeCallArgs {
  std::int64_t line_id = 0;
  std::string destination;
  static constexpr auto keys() {
    return std::tuple{key("lineId", &MakeCallArgs::line_id),
                      key("destination", &MakeCallArgs::destination)};
  }
};

struct TestIncomingArgs {
  std::string caller_number;
  std::string line_number;
  std::int64_t line_id = 0;
  static constexpr auto keys() {
    return std::tuple{key("callerNumber", &TestIncomingArgs::caller_number),
                      key("lineNumber", &TestIncomingArgs::line_number),
                      key("lineId", &TestIncomingArgs::line_id)};
  }
};

struct CreateBackupArgs {
  std::string file_name;
  std::string manifest_json;
  static constexpr auto keys() {
    return std::tuple{key("fileName", &CreateBackupArgs::file_name),
                      key("manifestJson", &CreateBackupArgs::manifest_json)};
  }
};

struct RestoreBackupArgs {
  std::string backup_path;
  static constexpr auto keys() {
    return std::tuple{key("backupPath", &RestoreBackupArgs::backup_path)};
  }
};

// --- decoding ---

namespace detail {

inline void read_into(const ArgReader& r, std::string_view k, std::string& out) { out = r.text(k); }
inline void read_into(const ArgReader& r, std::string_view k, std::optional<std::string>& out) {
  out = r.optional_text(k);
}
inline void read_into(const ArgReader& r, std::string_view k, std::uint32_t& out) { out = r.u32(k); }
inline void read_into(const ArgReader& r, std::string_view k, std::int64_t& out) { out = r.i64(k); }
inline void read_into(const ArgReader& r, std::string_view k, std::optional<std::uint64_t>& out) {
  out = r.optional_u64(k);
}
inline void read_into(const ArgReader& r, std::string_view k, std::vector<std::uint8_t>& out) {
  out = r.bytes(k);
}

}  // namespace detail

// A command: its exact name and the record its arguments decode into.
template <class Args>
struct CommandSchema {
  using ArgsType = Args;
  std::string_view name;

  // Decodes the page's arguments in key order. Throws DecodeError (the page's text) on the first
  // key that is missing or does not fit its type.
  Args decode(const Json& args) const {
    const ArgReader reader(args, name);
    Args out{};
    std::apply([&](const auto&... k) { (detail::read_into(reader, k.name, out.*(k.field)), ...); },
               Args::keys());
    return out;
  }
};

// The 24 commands, in the dispatcher's table order.
inline constexpr CommandSchema<PrintRawArgs> print_raw{"print_raw"};
inline constexpr CommandSchema<NoArgs> list_printers{"list_printers"};
inline constexpr CommandSchema<NoArgs> list_terminal_ports{"list_terminal_ports"};
inline constexpr CommandSchema<TerminalPortArgs> connect_terminal{"connect_terminal"};
inline constexpr CommandSchema<NoArgs> disconnect_terminal{"disconnect_terminal"};
inline constexpr CommandSchema<NoArgs> terminal_connection_status{"terminal_connection_status"};
inline constexpr CommandSchema<TerminalPortArgs> test_terminal_connection{
    "test_terminal_connection"};
inline constexpr CommandSchema<TerminalWriteHexArgs> terminal_write_hex{"terminal_write_hex"};
inline constexpr CommandSchema<TerminalWriteTestArgs> terminal_write_test{"terminal_write_test"};
inline constexpr CommandSchema<NoArgs> softphone_start{"softphone_start"};
inline constexpr CommandSchema<NoArgs> softphone_stop{"softphone_stop"};
inline constexpr CommandSchema<NoArgs> softphone_status{"softphone_status"};
inline constexpr CommandSchema<SoftphoneRegisterArgs> softphone_register{"softphone_register"};
inline constexpr CommandSchema<LineArgs> softphone_unregister{"softphone_unregister"};
inline constexpr CommandSchema<LineArgs> softphone_registration_status{
    "softphone_registration_status"};
inline constexpr CommandSchema<MakeCallArgs> softphone_make_call{"softphone_make_call"};
inline constexpr CommandSchema<LineArgs> softphone_answer{"softphone_answer"};
inline constexpr CommandSchema<LineArgs> softphone_reject{"softphone_reject"};
inline constexpr CommandSchema<LineArgs> softphone_hangup{"softphone_hangup"};
inline constexpr CommandSchema<LineArgs> softphone_end_call{"softphone_end_call"};
inline constexpr CommandSchema<LineArgs> softphone_call_status{"softphone_call_status"};
inline constexpr CommandSchema<TestIncomingArgs> softphone_test_incoming{
    "softphone_test_incoming"};
inline constexpr CommandSchema<CreateBackupArgs> create_offline_backup{"create_offline_backup"};
inline constexpr CommandSchema<RestoreBackupArgs> restore_offline_backup{"restore_offline_backup"};

// Every schema, for code that walks all 24 (the dispatcher's tests, the name list).
inline constexpr auto all_schemas = std::tuple{
    print_raw,           list_printers,          list_terminal_ports,
    connect_terminal,    disconnect_terminal,    terminal_connection_status,
    test_terminal_connection, terminal_write_hex, terminal_write_test,
    softphone_start,     softphone_stop,         softphone_status,
    softphone_register,  softphone_unregister,   softphone_registration_status,
    softphone_make_call, softphone_answer,       softphone_reject,
    softphone_hangup,    softphone_end_call,     softphone_call_status,
    softphone_test_incoming, create_offline_backup, restore_offline_backup};

// The 24 names, in table order.
const std::vector<std::string_view>& command_names();

// A table row for `schema`: decodes the arguments, then runs `run(args, ctx)`, which answers the
// command's record as Json or its error text. A decode failure leaves the command unrun.
template <class Args, class Run>
CommandRow make_row(const CommandSchema<Args>& schema, Run run) {
  return CommandRow{std::string(schema.name),
                    [schema, run = std::move(run)](const Json& args,
                                                   CommandContext& ctx) -> Result<Json> {
                      return run(schema.decode(args), ctx);
                    }};
}

}  // namespace zelvora::commands
