// The pure text forms of the terminal link: hexadecimal in and out, port names and their order,
// UTF-8 replies, and the reply window.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "terminal/hex_bytes.hh"
#include "terminal/port_order.hh"
#include "lib/unicode_text.hh"
#include "terminal/line_probe.hh"

namespace zelvora::terminal {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Only one of bytes and error counts in a case: a null error means the parse must succeed.
struct HexCase {
  const char* input;
  Bytes bytes;        // when error is null
  const char* error;  // the exact text, or null
};

// Whitespace and 0x prefixes go first, and positions count in what is left, so "1B-1" fails at 2,
// the start of its second pair. The even-length check comes before the digits: "1B" plus a lone C3
// byte is reported as odd, not as a bad digit. A plus sign may stand in for the first digit of a
// pair, so "+1+9" gives 01 and 09.
TEST(HexData, ParsesOrNamesTheFault) {
  const HexCase cases[] = {
      {"0x1B 0x70 0x00", {0x1B, 0x70, 0x00}, nullptr},
      {"1b700019fa", {0x1B, 0x70, 0x00, 0x19, 0xFA}, nullptr},
      {"0X1b\t\r\n0a", {0x1B, 0x0A}, nullptr},
      {"+1+9", {0x01, 0x09}, nullptr},
      {"1B7", {}, "HEX غير صحيح: عدد الأحرف يجب أن يكون زوجيًا"},
      {"1B 7", {}, "HEX غير صحيح: عدد الأحرف يجب أن يكون زوجيًا"},
      {"1BZZ", {}, "HEX غير صحيح عند الموضع 2"},
      {"ZZ1B", {}, "HEX غير صحيح عند الموضع 0"},
      {"1B+A", {0x1B, 0x0A}, nullptr},  // a sign before one digit of the pair
      {"1B-1", {}, "HEX غير صحيح عند الموضع 2"},
      {"1+", {}, "HEX غير صحيح عند الموضع 0"},
      {"00xx", {}, "HEX غير صحيح عند الموضع 0"},        // one removal pass leaves "0x"
      {"1B\xC3\xA9", {}, "HEX غير صحيح عند الموضع 2"},  // é is two bytes: even, not hex
      {"1B\xC3", {}, "HEX غير صحيح: عدد الأحرف يجب أن يكون زوجيًا"},
      {"   ", {}, "بيانات HEX فارغة"},
      {"0x0X", {}, "بيانات HEX فارغة"},
      {"", {}, "بيانات HEX فارغة"},
  };
  for (const HexCase& c : cases) {
    const Result<Bytes> parsed = parse_hex_data(c.input);
    if (c.error == nullptr) {
      // Stops the test here on failure, before value() is asked of a result that holds an error.
      ASSERT_TRUE(parsed.ok()) << c.input << ": " << parsed.error();
      EXPECT_EQ(parsed.value(), c.bytes) << c.input;
    } else {
      ASSERT_FALSE(parsed.ok()) << c.input;
      EXPECT_EQ(parsed.error(), c.error) << c.input;
    }
  }
}

// Each byte takes two digits, so 0x0F keeps its leading zero, and no space follows the last pair.
TEST(HexText, UpperCasePairsJoinedBySpaces) {
  EXPECT_EQ(bytes_to_hex_text(Bytes{}), "");
  EXPECT_EQ(bytes_to_hex_text(Bytes{0x1B, 0x70, 0x00}), "1B 70 00");
  EXPECT_EQ(bytes_to_hex_text(Bytes{0xAB, 0x0F}), "AB 0F");
  EXPECT_EQ(bytes_to_hex_pairs(Bytes{0xFA}), std::vector<std::string>{"FA"});
}

// The prefix matches in either case and may repeat, and one plus sign is accepted. 4294967295 is
// the largest 32-bit value; one more gives no number instead of wrapping round to 0.
TEST(ComPortNumber, ReadsOnlyWholeNumbersAfterCom) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"COM3", 3},
      {"com7 ", 7},
      {"\xC2\xA0 COM12\xE3\x80\x80", 12},  // no-break and ideographic spaces are trimmed
      {"COMCOM4", 4},
      {"COM+5", 5},
      {"COM4294967295", std::numeric_limits<std::uint32_t>::max()},
      {"COM4294967296", std::nullopt},
      {"COM3a", std::nullopt},
      {"COM", std::nullopt},
      {"COM+", std::nullopt},
      {"COM-1", std::nullopt},
      {"XCOM1", std::nullopt},
      {"/dev/ttyS0", std::nullopt},
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(parse_com_port_number(name), number) << name;
}

// The function is a strict "comes before", so equal names answer false. COM3 and com3 answer false
// both ways round, which makes them a tie and leaves their order to the sort that uses it.
TEST(PortOrder, ComByNumberDevicesByFamilyAndNumberElseBytes) {
  struct Pair {
    const char* a;
    const char* b;
    bool a_first;
  };
  const Pair cases[] = {
      {"COM2", "COM10", true},
      {"COM10", "COM2", false},
      {"COM3", "com3", false},
      {"com3", "COM3", false},
      {"/dev/ttyUSB2", "/dev/ttyUSB10", true},
      {"/dev/ttyUSB10", "/dev/ttyUSB2", false},
      {"/dev/ttyS10", "/dev/ttyUSB0", true},  // other families: bytes ('S' < 'U')
      {"/dev/ttyUSB0", "COM1", true},         // '/' < 'C'
      {"COM1", "/dev/ttyUSB0", false},
      {"COM1", "COMX", true},                  // only one has a number: bytes
      {"/dev/ttyACM0", "/dev/ttyACM", false},  // a prefix is smaller
      {"/dev/ttyS1", "/dev/ttyS1", false},
  };
  for (const Pair& c : cases) {
    EXPECT_EQ(order_ports_by_com_number(c.a, c.b), c.a_first) << c.a << " vs " << c.b;
  }
}

// The number of replacement characters depends on where a sequence breaks. E2 82 is a valid start
// cut short and gives one. C0 can never start a sequence, and A0 may not follow ED, so there each
// byte is replaced by itself, giving two and three.
TEST(ReplyText, InvalidSequencesBecomeReplacementCharacters) {
  const std::pair<Bytes, std::string> cases[] = {
      {{0x48, 0x45, 0x4C, 0x4C, 0x4F}, "HELLO"},
      {{0x48, 0xFF, 0x49}, "H\xEF\xBF\xBDI"},
      {{0xE2, 0x82}, "\xEF\xBF\xBD"},                                // cut short: one
      {{0xC0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD"},                    // overlong lead: two
      {{0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {{0xD8, 0xAF, 0xD9, 0x81, 0xD8, 0xB9}, "دفع"},
      {{}, ""},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(decode_utf8_lossy(bytes), text);
}

// The window is held between 100 and 10,000 ms. Zero is a given value and is raised to 100; only a
// missing one gets 2,000. The largest 64-bit value must be capped before it becomes a signed
// duration, or it would turn negative.
TEST(ReplyWindow, DefaultsAndClamps) {
  using std::chrono::milliseconds;
  const std::pair<std::optional<std::uint64_t>, milliseconds> cases[] = {
      {std::nullopt, milliseconds(2000)},
      {0, milliseconds(100)},
      {50, milliseconds(100)},
      {100, milliseconds(100)},
      {2500, milliseconds(2500)},
      {10000, milliseconds(10000)},
      {50000, milliseconds(10000)},
      {std::numeric_limits<std::uint64_t>::max(), milliseconds(10000)},
  };
  for (const auto& [given, window] : cases) EXPECT_EQ(reply_window(given), window);
}

}  // namespace
}  // namespace zelvora::terminal
