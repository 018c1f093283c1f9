// The managed connection over real pseudo-terminals: connect, reconnect, disconnect, status, the
// open test, refused paths, locks that turned unusable, and overlapping connects.
#include "terminal/connection.hh"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "pseudo_terminal.hh"
#include "terminal_rows.hh"

namespace zelvora::terminal {
namespace {

using namespace std::chrono_literals;
using testing::PseudoTerminal;
using testing::TerminalRows;

// Runs the terminal commands against pseudo-terminals and compares each reply with a status record
// or with "!" and an error text. Behind the commands lies a state of three separately locked
// fields: port name, speed and the open port. Connect checks its arguments, keeps the port if the
// settings are unchanged and otherwise replaces it; disconnect empties all three; status reads
// them. The open test works without that state. Later tests break single locks and let two
// connects overlap, to show what holds when the fields cannot be used or are contended.
Json port_args(const std::string& port, std::uint32_t baud) {
  return {{"portName", port}, {"baudRate", baud}};
}

// Name and speed are Json so that they can be null, which is what a state without any successful
// connect reports.
Json status(bool connected, Json name, Json baud) {
  return {{"connected", connected}, {"port_name", std::move(name)}, {"baud_rate", std::move(baud)}};
}

// The framework builds a new fixture for each test, so each starts with an empty state and a line
// of its own.
struct Connection : ::testing::Test {
  TerminalRows rows;
  PseudoTerminal line;
};

TEST_F(Connection, ConnectTrimsTheNameAndReportsIt) {
  const Json connected = status(true, line.path(), 9600);
  EXPECT_EQ(rows.call("connect_terminal", port_args(" \t" + line.path() + "  ", 9600)), connected);
  EXPECT_EQ(rows.call("terminal_connection_status"), connected);
  EXPECT_EQ(rows.call("terminal_connection_status").dump(),
            R"({"connected":true,"port_name":")" + line.path() + R"(","baud_rate":9600})");
}

// A reopen clears the input queue; bytes waiting there show whether the port was left alone.
TEST_F(Connection, SameSettingsKeepThePortOtherSpeedReopensIt) {
  ASSERT_EQ(rows.call("connect_terminal", port_args(line.path(), 9600)),
            status(true, line.path(), 9600));
  line.write_to_program("X");
  // Waits for the byte to arrive; otherwise an empty queue further down could mean a slow delivery
  // instead of a reopen.
  ASSERT_TRUE(line.slave_has_input(2s));

  EXPECT_EQ(rows.call("connect_terminal", port_args(line.path(), 9600)),
            status(true, line.path(), 9600));
  // No waiting is needed here: the byte is either still queued or was cleared by a reopen.
  EXPECT_TRUE(line.slave_has_input(0ms)) << "the same settings reopened the port";

  EXPECT_EQ(rows.call("connect_terminal", port_args(line.path(), 19200)),
            status(true, line.path(), 19200));
  EXPECT_FALSE(line.slave_has_input(0ms)) << "another speed kept the old port";
}

TEST_F(Connection, FailedReconnectLeavesNoPortButTheOldNameAndSpeed) {
  ASSERT_EQ(rows.call("connect_terminal", port_args(line.path(), 9600))["connected"], true);
  EXPECT_EQ(
      rows.call("connect_terminal", port_args("/nonexistent/ttyUSB9", 19200)),
      Json("!تعذر الاتصال بالمنفذ /nonexistent/ttyUSB9 بسرعة 19200: No such file or directory"));
  // Name and speed are those of the last successful connect, 9600 and not the 19200 just tried,
  // while connected is false because the old port was let go.
  EXPECT_EQ(rows.call("terminal_connection_status"), status(false, line.path(), 9600));
  // The old port was closed, so it opens for others again.
  EXPECT_EQ(rows.call("test_terminal_connection", port_args(line.path(), 9600)),
            Json("تم فتح المنفذ " + line.path() + " بسرعة 9600 بنجاح"));
}

TEST_F(Connection, DisconnectEmptiesTheStateAndReleasesThePort) {
  const Json empty = status(false, nullptr, nullptr);
  // Disconnecting with nothing open is no error and gives the same empty record.
  EXPECT_EQ(rows.call("disconnect_terminal"), empty);
  ASSERT_EQ(rows.call("connect_terminal", port_args(line.path(), 4800))["connected"], true);
  // The open test does not consult the state, so the port held by this very connection is reported
  // as used by another program.
  EXPECT_EQ(
      rows.call("test_terminal_connection", port_args(line.path(), 4800)),
      Json("!تعذر فتح المنفذ " + line.path() + " بسرعة 4800: المنفذ مستخدم من قبل برنامج آخر"));
  EXPECT_EQ(rows.call("disconnect_terminal"), empty);
  EXPECT_EQ(rows.call("terminal_connection_status"), empty);
  EXPECT_EQ(rows.call("test_terminal_connection", port_args(line.path(), 4800)),
            Json("تم فتح المنفذ " + line.path() + " بسرعة 4800 بنجاح"));
}

TEST_F(Connection, TestAndConnectRefuseWhatIsNotASerialLine) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zelvora-terminal-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "port.txt").string();
  // The unnamed stream is closed at the end of this statement, so the file is complete before a
  // command opens it.
  std::ofstream(file) << "not a port";
  const std::string dir = folder.string();
  const std::string not_serial = "المسار ليس منفذ اتصال تسلسلي";

  // The refusals come from different stages. A blank name is reported before a speed of 0, as the
  // last row shows, and neither message names a port. Speed 12345 passes that first check and is
  // refused as unsupported, with port and speed in the text. /dev/null is a character device but
  // not a terminal, so looking at the file type alone would not be enough.
  const std::pair<Json, std::string> cases[] = {
      {port_args(line.path(), 9600), "تم فتح المنفذ " + line.path() + " بسرعة 9600 بنجاح"},
      {port_args(file, 9600), "!تعذر فتح المنفذ " + file + " بسرعة 9600: " + not_serial},
      {port_args(dir, 9600), "!تعذر فتح المنفذ " + dir + " بسرعة 9600: " + not_serial},
      {port_args("/dev/null", 9600), "!تعذر فتح المنفذ /dev/null بسرعة 9600: " + not_serial},
      {port_args(line.path(), 12345),
       "!تعذر فتح المنفذ " + line.path() + " بسرعة 12345: سرعة الاتصال غير مدعومة على هذا النظام"},
      {port_args(" \n ", 9600), "!لم يتم تحديد منفذ جهاز الدفع"},
      {port_args(line.path(), 0), "!سرعة الاتصال غير صحيحة"},
      {port_args("", 0), "!لم يتم تحديد منفذ جهاز الدفع"},
  };
  for (const auto& [args, answer] : cases) {
    EXPECT_EQ(rows.call("test_terminal_connection", args), Json(answer)) << args.dump();
  }
  // Connect gives the same reason as the open test, but behind its own opening words.
  EXPECT_EQ(rows.call("connect_terminal", port_args(file, 9600)),
            Json("!تعذر الاتصال بالمنفذ " + file + " بسرعة 9600: " + not_serial));
  EXPECT_EQ(rows.call("connect_terminal", port_args("  ", 9600)),
            Json("!لم يتم تحديد منفذ جهاز الدفع"));
  EXPECT_EQ(rows.call("connect_terminal", port_args(line.path(), 0)),
            Json("!سرعة الاتصال غير صحيحة"));
  // With no earlier success there is no old name to keep, so the refused connects leave everything
  // null.
  EXPECT_EQ(rows.call("terminal_connection_status"), status(false, nullptr, nullptr));
  std::filesystem::remove_all(folder);
}

// A holder that throws leaves its field unusable for good.
template <class T>
void break_field(GuardedField<T>& field) {
  try {
    // The guard needs a name: it then lives until the throw unwinds the block. A temporary would
    // be released before the throw and the field would stay usable.
    auto guard = field.lock();
    throw std::runtime_error("failed while holding");
  } catch (const std::runtime_error&) {
  }
}

enum class Field { port_name, baud_rate, port };

struct BrokenLockCase {
  Field broken;
  bool stored_same;  // the state already names the port and speed that connect asks for
  const char* command;
  const char* answer;
};

TEST(BrokenLocks, EachStepAnswersItsOwnText) {
  // Each row breaks one lock, and the text tells which step ran into it. A broken port gives
  // connect two different answers: if name and speed already match, it fails while reading whether
  // the port is open; if they differ, it fails when it goes to replace the port.
  const BrokenLockCase cases[] = {
      {Field::port_name, false, "connect_terminal", "تعذر قراءة منفذ جهاز الدفع"},
      {Field::baud_rate, false, "connect_terminal", "تعذر قراءة سرعة جهاز الدفع"},
      {Field::port, true, "connect_terminal", "تعذر قراءة حالة جهاز الدفع"},
      {Field::port, false, "connect_terminal", "تعذر الوصول إلى اتصال جهاز الدفع"},
      {Field::port, false, "disconnect_terminal", "تعذر الوصول إلى اتصال جهاز الدفع"},
      {Field::port_name, false, "disconnect_terminal", "تعذر تحديث منفذ جهاز الدفع"},
      {Field::baud_rate, false, "disconnect_terminal", "تعذر تحديث سرعة جهاز الدفع"},
      {Field::port, false, "terminal_connection_status", "تعذر قراءة حالة جهاز الدفع"},
      {Field::port_name, false, "terminal_connection_status", "تعذر قراءة منفذ جهاز الدفع"},
      {Field::baud_rate, false, "terminal_connection_status", "تعذر قراءة سرعة جهاز الدفع"},
  };
  PseudoTerminal line;
  for (const BrokenLockCase& c : cases) {
    // A broken field cannot be mended, so each case needs a new state; the pseudo-terminal can be
    // shared.
    TerminalRows rows;
    TerminalState& state = rows.state();
    if (c.stored_same) {
      // Written straight into the state, without connecting, and before the break below, since a
      // broken field can no longer be locked for writing.
      state.port_name.lock()->value() = line.path();
      state.baud_rate.lock()->value() = 9600u;
    }
    switch (c.broken) {
      case Field::port_name:
        break_field(state.port_name);
        break;
      case Field::baud_rate:
        break_field(state.baud_rate);
        break;
      case Field::port:
        break_field(state.port);
        break;
    }
    // Compared as a string_view because two char pointers would compare addresses, not text.
    const Json args = std::string_view(c.command) == "connect_terminal"
                          ? port_args(line.path(), 9600)
                          : Json::object();
    EXPECT_EQ(rows.call(c.command, args), Json(std::string("!") + c.answer)) << c.command;
    // Unusable stays unusable.
    EXPECT_EQ(rows.call(c.command, args), Json(std::string("!") + c.answer)) << c.command;
  }
}

// With these two fields broken, connect, disconnect and status all fail, so a success here shows
// that the open test takes neither lock.
TEST(BrokenLocks, OpenTestNeedsNoState) {
  PseudoTerminal line;
  TerminalRows rows;
  break_field(rows.state().port);
  break_field(rows.state().port_name);
  EXPECT_EQ(rows.call("test_terminal_connection", port_args(line.path(), 9600)),
            Json("تم فتح المنفذ " + line.path() + " بسرعة 9600 بنجاح"));
}

// Either call may finish last, and both outcomes are accepted. What must not appear is a mixture,
// such as the first path with 115200, which could arise if the two calls interleaved between the
// separately locked fields. The overlap depends on thread timing, hence the many rounds.
TEST(OverlappingConnects, NeverLeaveOneCallsNameWithTheOthersSpeed) {
  PseudoTerminal a;
  PseudoTerminal b;
  TerminalRows rows;
  for (int round = 0; round < 25; ++round) {
    std::thread first([&] { (void)rows.call("connect_terminal", port_args(a.path(), 9600)); });
    std::thread second([&] { (void)rows.call("connect_terminal", port_args(b.path(), 115200)); });
    first.join();
    second.join();
    // Read after both joins, so it sees a settled state and not a connect halfway through.
    const Json now = rows.call("terminal_connection_status");
    EXPECT_TRUE(now == status(true, a.path(), 9600) || now == status(true, b.path(), 115200))
        << now.dump();
  }
}

}  // namespace
}  // namespace zelvora::terminal
