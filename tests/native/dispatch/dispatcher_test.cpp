// The dispatcher: exact name lookup, key-by-key decoding of all 24 commands through their
// schemas, and one answer per handled call.
#include <gtest/gtest.h>

#include <set>

#include "case_label.hh"
#include "echo_table.hh"
#include "lib/command_schemas.hh"
#include "shell/app/invoke_handler.hh"
#include "terminal/terminal_state.hh"

namespace zelvora {
namespace {

// gtest builds a new fixture object for each test, so a test may append to `table` or replace it
// without changing what the next one sees. Events sent through `app` go to a callback that does
// nothing.
struct Dispatcher : ::testing::Test {
  AppHandle app{"/nonexistent", [](std::string_view, const Json&) {}};
  terminal::TerminalState terminal_state;
  // Members are initialised in the order they are declared, so `app` and `terminal_state` must
  // stay above `ctx`, which is built from them.
  CommandContext ctx{app, terminal_state};
  CommandTable table = testing::echo_table();

  // The answer to one call: the decoded values, "!" + error text, or "unhandled".
  Json call(std::string_view name, const char* args_json) {
    // It starts empty so that three outcomes stay apart: the name was not found, the name was
    // found but nothing was stored, or a result was stored.
    std::optional<Result<Json>> answer;
    if (!dispatch_command(table, name, Json::parse(args_json), ctx, answer)) return "unhandled";
    // No row expects this text, so a call that is reported as handled but left without an answer
    // fails its test instead of passing unnoticed.
    if (!answer) return "no answer";
    // The `!` is added here and is not part of the dispatcher's error. It keeps a failure apart
    // from a command that succeeds with a plain string.
    return answer->ok() ? answer->value() : Json("!" + answer->error());
  }
};

// Unlike the ArgReader table, `expected` is parsed as JSON in every row, so an error needs its own
// quotes inside the raw string. In the "data element text" row the parser turns \"a\" back into
// "a" before the comparison.
struct CallCase {
  const char* label;
  const char* command;
  const char* args;
  const char* expected;  // JSON of the decoded keys; or a JSON string "!error" / "unhandled"
};

// Dispatcher already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DispatcherDecodes : public Dispatcher, public ::testing::WithParamInterface<CallCase> {};

// The whole answer is compared, so an extra key that got through would fail the row, and an
// optional key left out must appear as null. Where two keys are bad, the expected text settles
// which is reported: {"baudRate":-1,"portName":7} must name `portName`, although `baudRate` comes
// first in the object.
TEST_P(DispatcherDecodes, AnswersDecodedKeysOrTheFirstFailure) {
  const CallCase& c = GetParam();
  EXPECT_EQ(call(c.command, c.args), Json::parse(c.expected)) << c.args;
}

// Every command once with all its keys, then the edge cases that matter.
const CallCase kCalls[] = {
    {"print_raw", "print_raw", R"({"printerName":"XP-80","data":[0,255]})",
     R"({"printerName":"XP-80","data":[0,255]})"},
    {"list_printers", "list_printers", R"({})", R"({})"},
    {"list_terminal_ports", "list_terminal_ports", R"({})", R"({})"},
    {"connect_terminal", "connect_terminal", R"({"portName":"/dev/ttyS0","baudRate":9600})",
     R"({"portName":"/dev/ttyS0","baudRate":9600})"},
    {"disconnect_terminal", "disconnect_terminal", R"({})", R"({})"},
    {"terminal_connection_status", "terminal_connection_status", R"({})", R"({})"},
    {"test_terminal_connection", "test_terminal_connection",
     R"({"portName":"COM3","baudRate":115200})", R"({"portName":"COM3","baudRate":115200})"},
    {"terminal_write_hex", "terminal_write_hex",
     R"({"portName":"p","baudRate":1,"hexData":"0A 0B","timeoutMs":500})",
     R"({"portName":"p","baudRate":1,"hexData":"0A 0B","timeoutMs":500})"},
    {"terminal_write_test", "terminal_write_test",
     R"({"portName":"p","baudRate":1,"message":"PING","timeoutMs":100})",
     R"({"portName":"p","baudRate":1,"message":"PING","timeoutMs":100})"},
    {"softphone_start", "softphone_start", R"({})", R"({})"},
    {"softphone_stop", "softphone_stop", R"({})", R"({})"},
    {"softphone_status", "softphone_status", R"({})", R"({})"},
    {"softphone_register", "softphone_register",
     R"({"lineId":1,"username":"100","password":"s","host":"pbx.local","port":5060})",
     R"({"lineId":1,"username":"100","password":"s","host":"pbx.local","port":5060})"},
    {"softphone_unregister", "softphone_unregister", R"({"lineId":2})", R"({"lineId":2})"},
    {"softphone_registration_status", "softphone_registration_status", R"({"lineId":3})",
     R"({"lineId":3})"},
    {"softphone_make_call", "softphone_make_call", R"({"lineId":1,"destination":"*97"})",
     R"({"lineId":1,"destination":"*97"})"},
    {"softphone_answer", "softphone_answer", R"({"lineId":1})", R"({"lineId":1})"},
    {"softphone_reject", "softphone_reject", R"({"lineId":1})", R"({"lineId":1})"},
    {"softphone_hangup", "softphone_hangup", R"({"lineId":1})", R"({"lineId":1})"},
    {"softphone_end_call", "softphone_end_call", R"({"lineId":1})", R"({"lineId":1})"},
    {"softphone_call_status", "softphone_call_status", R"({"lineId":1})", R"({"lineId":1})"},
    {"softphone_test_incoming", "softphone_test_incoming",
     R"({"callerNumber":"0500","lineNumber":"101","lineId":4})",
     R"({"callerNumber":"0500","lineNumber":"101","lineId":4})"},
    {"create_offline_backup", "create_offline_backup",
     R"({"fileName":"b.zip","manifestJson":"{}"})", R"({"fileName":"b.zip","manifestJson":"{}"})"},
    {"restore_offline_backup", "restore_offline_backup", R"({"backupPath":"/tmp/b.zip"})",
     R"({"backupPath":"/tmp/b.zip"})"},

    // byte arrays
    {"data element 256", "print_raw", R"({"printerName":"P","data":[256]})",
     R"("!invalid args `data` for command `print_raw`: invalid value: integer `256`, expected u8")"},
    {"data element fractional", "print_raw", R"({"printerName":"P","data":[1.5]})",
     R"("!invalid args `data` for command `print_raw`: invalid type: floating point `1.5`, expected u8")"},
    {"data element text", "print_raw", R"({"printerName":"P","data":["a"]})",
     R"("!invalid args `data` for command `print_raw`: invalid type: string \"a\", expected u8")"},
    // first key in order wins, whatever order the object has
    {"missing printerName before bad data", "print_raw", R"({"data":[256]})",
     R"("!invalid args `printerName` for command `print_raw`: command print_raw missing required key printerName")"},
    {"key order in the object is irrelevant", "connect_terminal",
     R"({"baudRate":-1,"portName":7})",
     R"("!invalid args `portName` for command `connect_terminal`: invalid type: integer `7`, expected a string")"},
    // signed line ids
    {"lineId -1", "softphone_answer", R"({"lineId":-1})", R"({"lineId":-1})"},
    {"lineId 1.0", "softphone_answer", R"({"lineId":1.0})",
     R"("!invalid args `lineId` for command `softphone_answer`: invalid type: floating point `1.0`, expected i64")"},
    {"lineId last among keys", "softphone_test_incoming", R"({"callerNumber":"1","lineNumber":"2"})",
     R"("!invalid args `lineId` for command `softphone_test_incoming`: command softphone_test_incoming missing required key lineId")"},
    // optional keys
    {"timeoutMs missing", "terminal_write_test", R"({"portName":"p","baudRate":9600})",
     R"({"portName":"p","baudRate":9600,"message":null,"timeoutMs":null})"},
    {"timeoutMs and message null", "terminal_write_test",
     R"({"portName":"p","baudRate":9600,"message":null,"timeoutMs":null})",
     R"({"portName":"p","baudRate":9600,"message":null,"timeoutMs":null})"},
    {"timeoutMs fractional", "terminal_write_hex",
     R"({"portName":"p","baudRate":9600,"hexData":"","timeoutMs":1.5})",
     R"("!invalid args `timeoutMs` for command `terminal_write_hex`: invalid type: floating point `1.5`, expected u64")"},
    {"hexData required", "terminal_write_hex", R"({"portName":"p","baudRate":9600,"hexData":null})",
     R"("!invalid args `hexData` for command `terminal_write_hex`: invalid type: null, expected a string")"},
    // u32 ranges
    {"baudRate negative", "connect_terminal", R"({"portName":"p","baudRate":-9600})",
     R"("!invalid args `baudRate` for command `connect_terminal`: invalid value: integer `-9600`, expected u32")"},
    {"port too large", "softphone_register",
     R"({"lineId":1,"username":"u","password":"p","host":"h","port":4294967296})",
     R"("!invalid args `port` for command `softphone_register`: invalid value: integer `4294967296`, expected u32")"},
    {"port fractional", "softphone_register",
     R"({"lineId":1,"username":"u","password":"p","host":"h","port":5060.5})",
     R"("!invalid args `port` for command `softphone_register`: invalid type: floating point `5060.5`, expected u32")"},
    // null for a required key, extra keys, texts as received
    {"null printerName", "print_raw", R"({"printerName":null,"data":[]})",
     R"("!invalid args `printerName` for command `print_raw`: invalid type: null, expected a string")"},
    {"extra keys ignored", "restore_offline_backup",
     R"({"backupPath":" a ","extra":1,"backup_path":"x"})", R"({"backupPath":" a "})"},
    // names match exactly
    {"upper case name", "PRINT_RAW", R"({})", R"("unhandled")"},
    {"mixed case name", "Print_Raw", R"({})", R"("unhandled")"},
    {"leading space", " print_raw", R"({})", R"("unhandled")"},
    {"trailing space", "print_raw ", R"({})", R"("unhandled")"},
    {"unknown name", "sunmi_print_raw", R"({})", R"("unhandled")"},
    {"plugin name", "plugin:sql|load", R"({})", R"("unhandled")"},
};

// CaseLabel keeps near twins apart: "lineId -1" becomes lineId__1 and "lineId 1.0" becomes
// lineId_1_0. A new label must not collide with an old one after that replacement.
INSTANTIATE_TEST_SUITE_P(Table, DispatcherDecodes, ::testing::ValuesIn(kCalls),
                         zelvora::testing::CaseLabel());

TEST_F(Dispatcher, TableHoldsTheTwentyFourCommandsInOrder) {
  // ASSERT ends the test on a wrong size, before the loop below indexes the table by position.
  ASSERT_EQ(table.size(), 24u);
  const auto& names = commands::command_names();
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(table[i].name, names[i]);
  // A set drops duplicates, so one name repeated among the 24 would leave 23.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 24u);
}

// The added row takes the raw JSON and has no schema, so the error can only come from the command
// itself. The Arabic text must come back whole, with nothing but the `!` from call() in front.
TEST_F(Dispatcher, CommandErrorTextPassesThroughUnchanged) {
  table.push_back({"fails", [](const Json&, CommandContext&) -> Result<Json> {
                     return fail("فشل فتح الطابعة: لا توجد");
                   }});
  EXPECT_EQ(call("fails", "{}"), Json("!فشل فتح الطابعة: لا توجد"));
}

TEST_F(Dispatcher, CommandThatThrowsStillAnswersOnce) {
  // The return type is written out because a body that only throws would otherwise be deduced as
  // void.
  table.push_back({"throws", [](const Json&, CommandContext&) -> Result<Json> {
                     throw std::runtime_error("boom");
                   }});
  // The exception has to become an ordinary error answer carrying its what() text. If it escaped,
  // the test would fail; if it were swallowed without an answer, call() would return "no answer".
  EXPECT_EQ(call("throws", "{}"), Json("!boom"));
}

TEST_F(Dispatcher, DecodeFailureLeavesTheCommandUnrun) {
  int runs = 0;
  // The table is replaced, not extended, because the echo table already has a print_raw row.
  // make_row ties the real print_raw schema to this counting handler, so decoding runs as it does
  // for the other rows.
  table = {commands::make_row(commands::print_raw,
                              [&runs](const commands::PrintRawArgs&, CommandContext&) -> Result<Json> {
                                ++runs;
                                return Json(nullptr);
                              })};
  // 300 does not fit in a byte, so decoding fails. Only the first character is checked, as the
  // exact texts are covered by the call table.
  EXPECT_EQ(call("print_raw", R"({"printerName":"P","data":[300]})").get<std::string>().substr(0, 1),
            "!");
  EXPECT_EQ(runs, 0);
  // The same row with a valid byte must reach the handler. Without this second call, a handler
  // that could never run would also leave `runs` at 0. The null it returns counts as a real
  // answer, not as a missing one.
  EXPECT_EQ(call("print_raw", R"({"printerName":"P","data":[3]})"), Json(nullptr));
  EXPECT_EQ(runs, 1);
}

// call() returns "unhandled" without looking at the optional, so the table rows cannot show
// whether an unknown name left something in it. This test goes through invoke_handler, which is
// not given the fixture's table, and checks both the return value and the optional.
TEST_F(Dispatcher, UnknownNameTouchesNoAnswer) {
  std::optional<Result<Json>> answer;
  EXPECT_FALSE(invoke_handler("no_such_command", Json::object(), ctx, answer));
  EXPECT_FALSE(answer.has_value());
}

// The real table: every row a module adds is one of the 24, added once.
TEST_F(Dispatcher, ApplicationRowsAreKnownCommands) {
  const auto& names = commands::command_names();
  std::set<std::string> seen;
  for (const CommandRow& row : application_commands()) {
    // This works in one direction only: a row with an unknown name fails, but a known command
    // without a row does not. EXPECT lets the loop go on, so one run lists all the wrong rows.
    EXPECT_NE(std::find(names.begin(), names.end(), row.name), names.end()) << row.name;
    // insert() returns false in `second` when the name is already in the set, which is how a
    // second row with the same name shows up.
    EXPECT_TRUE(seen.insert(row.name).second) << "twice: " << row.name;
  }
}

}  // namespace
}  // namespace zelvora
