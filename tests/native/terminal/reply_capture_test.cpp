// Test writes over real pseudo-terminals: what is sent, what comes back and when the capture
// stops, for text and hexadecimal writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pseudo_terminal.hh"
#include "terminal_rows.hh"

namespace zelvora::terminal {
namespace {

using namespace std::chrono_literals;
using testing::AnsweringPeer;
using testing::PseudoTerminal;
using testing::TerminalRows;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Each test gets its own command rows and its own line, so no connection or unread byte carries
// over to the next.
struct ReplyCapture : ::testing::Test {
  TerminalRows rows;
  PseudoTerminal line;

  Json write_test(Json extra = Json::object()) {
    Json args = {{"portName", line.path()}, {"baudRate", 9600}};
    // Keys in extra replace the defaults of the same name, so a test can add a message or a time
    // limit, or change the port or the speed.
    args.update(extra);
    return rows.call("terminal_write_test", args);
  }
};

// The default message is 12 characters plus CR and LF, hence 14. The peer reads all of them before
// it answers, so the reply cannot arrive before the write.
TEST_F(ReplyCapture, DefaultMessageAndAPromptAnswer) {
  AnsweringPeer peer(line, 14, {"HELLO"});
  const Json result = write_test();
  EXPECT_EQ(peer.received(), bytes_of("ZELVORA_PING\r\n"));

  // Collects the keys in the order the answer holds them, which makes that order part of the
  // check.
  std::vector<std::string> keys;
  for (const auto& item : result.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"success", "port_name", "baud_rate", "sent_text", "sent_hex",
                                      "bytes_written", "response_received", "response_text",
                                      "response_hex", "response_bytes", "elapsed_ms"}));
  EXPECT_EQ(result["success"], true);
  EXPECT_EQ(result["port_name"], line.path());
  EXPECT_EQ(result["baud_rate"], 9600);
  EXPECT_EQ(result["sent_text"], "ZELVORA_PING\r\n");
  EXPECT_EQ(result["sent_hex"], "5A 45 4C 56 4F 52 41 5F 50 49 4E 47 0D 0A");
  EXPECT_EQ(result["bytes_written"], 14);
  EXPECT_EQ(result["response_received"], true);
  EXPECT_EQ(result["response_text"], "HELLO");
  EXPECT_EQ(result["response_hex"], "48 45 4C 4C 4F");
  EXPECT_EQ(result["response_bytes"], 5);
  // Ended by the first quiet read after the answer, not by the 2,000 ms window.
  EXPECT_LT(result["elapsed_ms"].get<std::int64_t>(), 2000);
}

// No peer runs here. The four bytes wait in the pseudo-terminal until the test reads them after
// the command has returned, and with no reply the capture must last the full 300 ms.
TEST_F(ReplyCapture, SilentPeerEndsAtTheWindow) {
  const Json result = write_test({{"message", "PING"}, {"timeoutMs", 300}});
  EXPECT_EQ(line.read_from_program(4), bytes_of("PING"));
  EXPECT_EQ(result["sent_text"], "PING");
  EXPECT_EQ(result["response_received"], false);
  EXPECT_EQ(result["response_text"], "");
  EXPECT_EQ(result["response_hex"], "");
  EXPECT_EQ(result["response_bytes"], 0);
  EXPECT_GE(result["elapsed_ms"].get<std::int64_t>(), 300);
}

// Six pieces with five gaps of 30 ms take at least 150 ms. The capture must outlast each gap, yet
// stop once the line goes quiet, well before the 5,000 ms window.
TEST_F(ReplyCapture, DribbledAnswerIsCapturedWhole) {
  AnsweringPeer peer(line, 4, {"H", "E", "L", "L", "O", "!"}, 30ms);
  const Json result = write_test({{"message", "PING"}, {"timeoutMs", 5000}});
  EXPECT_EQ(result["response_text"], "HELLO!");
  EXPECT_EQ(result["response_bytes"], 6);
  EXPECT_LT(result["elapsed_ms"].get<std::int64_t>(), 5000);
}

// The text form loses the bad byte: FF becomes the replacement character, EF BF BD. The byte count
// stays at the 3 bytes received, not the 5 bytes of the decoded text.
TEST_F(ReplyCapture, InvalidUtf8KeepsEveryByteInHex) {
  AnsweringPeer peer(line, 14, {std::string("H\xFFI", 3)});
  const Json result = write_test();
  EXPECT_EQ(result["response_hex"], "48 FF 49");
  EXPECT_EQ(result["response_text"], "H\xEF\xBF\xBDI");
  EXPECT_EQ(result["response_bytes"], 3);
}

// The surrounding spaces are sent too: 1 + 3 letters of 2 bytes + 1 = 8 bytes.
TEST_F(ReplyCapture, UnicodeMessageGoesAsItsUtf8Bytes) {
  AnsweringPeer peer(line, 8, {"OK"});
  const Json result = write_test({{"message", " دفع "}});
  EXPECT_EQ(peer.received(), bytes_of(" دفع "));
  EXPECT_EQ(result["bytes_written"], 8);
  EXPECT_EQ(result["sent_hex"], "20 D8 AF D9 81 D8 B9 20");
}

// The port name is given with leading spaces and reported without them. The message ends in a zero
// byte, which must be sent and counted like the others, and sent_text stays empty for a
// hexadecimal write.
TEST_F(ReplyCapture, HexWriteSendsTheParsedBytes) {
  AnsweringPeer peer(line, 3, {"\x06"});
  const Json result = rows.call(
      "terminal_write_hex",
      {{"portName", "  " + line.path()}, {"baudRate", 19200}, {"hexData", "0x1B 0x70 0x00"}});
  EXPECT_EQ(peer.received(), (Bytes{0x1B, 0x70, 0x00}));
  EXPECT_EQ(result["port_name"], line.path());
  EXPECT_EQ(result["baud_rate"], 19200);
  EXPECT_EQ(result["sent_text"], "");
  EXPECT_EQ(result["sent_hex"], "1B 70 00");
  EXPECT_EQ(result["bytes_written"], 3);
  EXPECT_EQ(result["response_hex"], "06");
}

// The peer sends "HE", waits 40 ms and closes the master, after which reading the slave fails with
// an input/output error. The two bytes already captured are not returned: the whole answer is the
// error.
TEST_F(ReplyCapture, PeerThatHangsUpFailsTheRead) {
  // The hang-up comes after the flush, while the capture is waiting for more.
  AnsweringPeer peer(line, 14, {"HE"}, 40ms, /*hang_up_after=*/true);
  EXPECT_EQ(write_test(), Json("!فشل قراءة الرد من " + line.path() + ": Input/output error"));
}

// Shows the order of the checks. The missing path could not be opened, so getting the message or
// HEX error for it proves that those are checked before the open. An empty message is refused,
// while a null one counts as not given and gets as far as the open.
TEST_F(ReplyCapture, RefusalsBeforeAndAtOpen) {
  const std::string held = "المنفذ مستخدم من قبل برنامج آخر";
  const std::string missing = "/nonexistent/ttyACM0";
  const std::pair<const char*, Json> cases[] = {
      {"terminal_write_test", {{"portName", " "}, {"baudRate", 9600}}},
      {"terminal_write_test", {{"portName", "p"}, {"baudRate", 0}}},
      {"terminal_write_test", {{"portName", missing}, {"baudRate", 9600}, {"message", ""}}},
      {"terminal_write_test", {{"portName", missing}, {"baudRate", 9600}, {"message", nullptr}}},
      {"terminal_write_hex", {{"portName", "\t"}, {"baudRate", 9600}, {"hexData", "1B"}}},
      {"terminal_write_hex", {{"portName", "p"}, {"baudRate", 0}, {"hexData", "1B"}}},
      {"terminal_write_hex", {{"portName", missing}, {"baudRate", 9600}, {"hexData", "1BZZ"}}},
      {"terminal_write_hex", {{"portName", missing}, {"baudRate", 9600}, {"hexData", " \r\n"}}},
      {"terminal_write_hex", {{"portName", missing}, {"baudRate", 9600}, {"hexData", "1B"}}},
  };
  // Matched to the cases by index, so a new case needs its answer at the same place. The text
  // write names the speed in its open error; the hexadecimal write does not.
  const std::string answers[] = {
      "!لم يتم تحديد منفذ جهاز الدفع",
      "!سرعة الاتصال غير صحيحة",
      "!رسالة الاختبار فارغة",
      "!تعذر فتح المنفذ " + missing + " بسرعة 9600: No such file or directory",
      "!لم يتم تحديد منفذ الجهاز",
      "!سرعة الاتصال غير صحيحة",
      "!HEX غير صحيح عند الموضع 2",
      "!بيانات HEX فارغة",
      "!تعذر فتح المنفذ " + missing + ": No such file or directory",
  };
  // The count comes from cases alone, so answers must have at least as many entries.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(rows.call(cases[i].first, cases[i].second), Json(answers[i]))
        << cases[i].second.dump();
  }

  // The connected port belongs to the connection: the test writes cannot open it.
  ASSERT_EQ(
      rows.call("connect_terminal", {{"portName", line.path()}, {"baudRate", 9600}})["connected"],
      true);
  // The port is now held by the live connection in the same rows, so both kinds of write are
  // refused at the open with the "in use" text.
  EXPECT_EQ(write_test(), Json("!تعذر فتح المنفذ " + line.path() + " بسرعة 9600: " + held));
  EXPECT_EQ(rows.call("terminal_write_hex",
                      {{"portName", line.path()}, {"baudRate", 9600}, {"hexData", "00"}}),
            Json("!تعذر فتح المنفذ " + line.path() + ": " + held));
}

}  // namespace
}  // namespace zelvora::terminal
