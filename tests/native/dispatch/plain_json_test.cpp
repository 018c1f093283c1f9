// The quick JSON reader against Json::parse: whatever it answers must be exactly what Json::parse
// gives (value, the type of every number, key order), and it must answer the page's everyday
// messages rather than leave them all to the slow reader.
#include "lib/plain_json.hh"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zelvora {
namespace {

// The same value with the same type at every level (Json's == takes 5, 5u and 5.0 as equal).
bool same(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
      if (x.key() != y.key() || !same(x.value(), y.value())) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

// Fails the test when the quick reader answers anything but what Json::parse gives.
void expect_agrees(const std::string& text) {
  std::optional<Json> quick = read_plain_json(text);
  if (!quick) return;
  Json full = Json::parse(text, nullptr, false);
  ASSERT_FALSE(full.is_discarded()) << "read quickly, refused in full: " << text;
  EXPECT_TRUE(same(*quick, full)) << text << "\n quick: " << quick->dump() << "\n full:  " << full.dump();
}

TEST(PlainJson, ReadsThePagesMessagesAsJsonParseDoes) {
  for (const std::string& text : std::vector<std::string>{
           R"({"cmd":"plugin:sql|select","args":{"db":"sqlite:zelvora.db","query":"SELECT 1","values":[]}})",
           R"({"cmd":"plugin:sql|execute","args":{"values":[1,-2,0,-0,3.5,-0.0,1e3,2E-2,1.5e+2,true,false,null]}})",
           R"( { "a" : [ ] , "b" : { } , "c" : [ [ 1 ] , { "d" : "" } ] } )",
           "{\"name\":\"قهوة عربية ☕ 𝄞\",\"esc\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\",\"del\":\"\x7f\"}",
           R"({"k":1,"k":2,"j":3})",  // a repeated key: its first place, the last value
           "[999999999999999999]", "[123456789012345678]", "[-123456789012345678]", "\"text\"", "7",
           "\t\r\n null \n", std::string(64, '[') + std::string(64, ']'),
       }) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(read_plain_json(text).has_value());
    expect_agrees(text);
  }
}

TEST(PlainJson, LeavesToJsonParseWhatItIsNotSureOf) {
  for (const std::string& text : std::vector<std::string>{
           "", " ", "{", "}", "[1,]", "{\"a\":1,}", "{a:1}", "{'a':1}", "[01]", "[1.]", "[.5]", "[1e]",
           "[-]", "[+1]", "[1e400]", "[-1e400]", "[12345678901234567890]", "\"\\u0041\"",
           "\"\\ud83d\\ude00\"", "\"\\x\"", "\"open", "\"tab\there\"", std::string("\"nul\0\"", 6),
           "\"\xc3\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe0\x80\xaf\"",
           "\xef\xbb\xbf{}", "[1] [2]", "nul", "truee", "[NaN]", "[Infinity]", "/* c */ 1", "{\"a\" 1}",
           std::string(65, '[') + std::string(65, ']'), std::string(100000, '['),
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_plain_json(text).has_value());
  }
  // Numbers at the edge of a double: read or left, never read otherwise.
  for (const char* text : {"[1e-400]", "[4.9e-324]", "[2.2250738585072014e-308]", "[1.7976931348623157e308]"}) {
    expect_agrees(text);
  }
}

// Texts pieced together from fragments of good and bad JSON: the reader agrees on each, or
// leaves it.
TEST(PlainJson, AgreesWithJsonParseOnPiecedTogetherTexts) {
  const std::vector<std::string> pieces = {
      "{", "}", "[", "]", ",", ":", " ", "\"k\"", "\"v\"", "\"\\n\"", "\"ع\"", "\"\xe2\x82\"",
      "0", "-0", "7", "-12", "3.25", "1e9", "-2.5E-3", "00", "1.", "true", "false", "null",
      "\"\\u00e9\"", "18446744073709551615", "123456789012345678", "\t", "\n", "\"a\":1",
  };
  std::mt19937 random(26);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1), length(1, 12);
  int read = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) text += pieces[pick(random)];
    expect_agrees(text);
    read += read_plain_json(text).has_value();
    if (HasFailure()) return;
  }
  EXPECT_GT(read, 100) << "the pieces make some good JSON";
}

}  // namespace
}  // namespace zelvora
