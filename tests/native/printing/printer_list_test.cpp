// The printer list: byte order without repeats, and the destinations of a real private cupsd.
#include <gtest/gtest.h>

#include "lib/unicode_text.hh"
#include "printing/printers.hh"
#include "private_cups.hh"

namespace zelvora::printing {
namespace {

using Names = std::vector<std::string>;

// Bytes are compared, not letters by locale: "B" (0x42) comes before "a" (0x61), and a prefix such
// as "a" comes before "ab". Letters outside ASCII start at 0xC3 for "É" and 0xD8 for "ط", so they
// follow "zebra".
TEST(PrinterNames, SortByUtf8BytesAndDropRepeats) {
  const struct {
    Names in, out;
  } cases[] = {
      {{}, {}},
      {{"b", "B", "a", "ab"}, {"B", "a", "ab", "b"}},
      {{"POS-80", "POS-80", "Kitchen", "POS-80"}, {"Kitchen", "POS-80"}},
      {{"طابعة", "Zebra", "zebra", "Épson"}, {"Zebra", "zebra", "Épson", "طابعة"}},
  };
  for (const auto& c : cases) EXPECT_EQ(sorted_unique(c.in), c.out);
}

// The last case is a continuation byte with no lead byte before it.
TEST(PrinterNames, WellFormedUtf8Only) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"POS-80", true},          {"طابعة المطبخ", true}, {"\xF0\x9F\x96\xA8", true},
      {"\xC0\xAF", false},       // overlong "/"
      {"\xED\xA0\x80", false},   // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"abc\xE2\x82", false},    // cut short
      {"\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

// The queues are created out of order, and "bar2" comes before "bar", so the expected list also
// checks that the shorter name sorts first.
TEST(PrinterList, NamesTheQueuesOfTheServerSorted) {
  testing::PrivateCups cups({"receipt", "Kitchen", "bar2", "bar"});
  auto names = list_printers();
  // ASSERT ends the test here on failure, so the dereference below never touches a missing value.
  ASSERT_TRUE(names) << names.error();
  EXPECT_EQ(*names, (Names{"Kitchen", "bar", "bar2", "receipt"}));
}

// No queues counts as success with an empty list, which callers can tell apart from the failure in
// the next test.
TEST(PrinterList, ServerWithoutQueuesIsAnEmptyList) {
  testing::PrivateCups cups({});
  auto names = list_printers();
  ASSERT_TRUE(names) << names.error();
  EXPECT_TRUE(names->empty());
}

TEST(PrinterList, StoppedServerAnswersTheErrorText) {
  testing::PrivateCups cups({"receipt"});
  cups.stop();
  auto names = list_printers();
  ASSERT_FALSE(names);
  EXPECT_EQ(names.error(), "تعذر جلب قائمة الطابعات");
}

}  // namespace
}  // namespace zelvora::printing
