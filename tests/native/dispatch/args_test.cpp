// ArgReader on its own: each decoder against the JSON values a page can send.
#include "lib/args.hh"

#include <gtest/gtest.h>

#include "case_label.hh"

namespace zelvora {
namespace {

// Every row reads the same key `k` of the same command `cmd`, so rows differ only in decoder,
// input and outcome. The `!` mark cannot be mistaken for a value, since no JSON text begins with
// that character.
struct DecodeCase {
  const char* label;
  const char* decoder;
  const char* args;      // the whole argument object, as JSON text
  const char* expected;  // the decoded value as JSON text, or "!" + the exact error text
};

// Runs the named decoder on key "k" and answers the decoded value as JSON.
Json run_decoder(const std::string& which, const ArgReader& r) {
  if (which == "text") return r.text("k");
  // A key left out and a key set to null both come back as JSON null, so only the input of a row
  // tells the two cases apart.
  if (which == "optional_text") {
    auto v = r.optional_text("k");
    return v ? Json(*v) : Json(nullptr);
  }
  if (which == "u32") return r.u32("k");
  if (which == "i64") return r.i64("k");
  if (which == "optional_u64") {
    auto v = r.optional_u64("k");
    return v ? Json(*v) : Json(nullptr);
  }
  if (which == "bytes") return r.bytes("k");
  // ADD_FAILURE records the mistake and carries on; FAIL would do a bare return, which a function
  // returning Json cannot. A misspelt decoder therefore fails its row even where the row expects
  // `null`.
  ADD_FAILURE() << "no decoder " << which;
  return nullptr;
}

// The leading `::` is needed: inside zelvora, a plain `testing` would find zelvora::testing from
// case_label.hh instead of gtest.
class ArgReaderDecodes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ArgReaderDecodes, ValueOrExactText) {
  const DecodeCase& c = GetParam();
  const Json args = Json::parse(c.args);
  const ArgReader reader(args, "cmd");
  const std::string expected = c.expected;
  if (expected.starts_with("!")) {
    try {
      run_decoder(c.decoder, reader);
      // Reached only when the decoder returned a value. The catch below takes DecodeError alone,
      // so another exception type leaves the test body and gtest reports it as a failure.
      FAIL() << "decoded, expected " << expected;
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.what(), expected.substr(1));
    }
  } else {
    // Both sides are compared as parsed JSON, so spacing and escape style in the table do not
    // matter. A DecodeError thrown here is not caught and fails the row.
    EXPECT_EQ(run_decoder(c.decoder, reader), Json::parse(expected));
  }
}

// The prefix is joined to `text` at compile time, so `text` must be a string literal and not a
// variable.
#define ERR(text) ("!invalid args `k` for command `cmd`: " text)

// Integer limits are tested on both sides: 4294967295 is the largest u32 and decodes, 4294967296
// is one more and fails. An integer out of range gives "invalid value", while a value of the wrong
// kind gives "invalid type"; 9600.0 counts as the wrong kind although it is whole.
const DecodeCase kCases[] = {
    // text
    {"text kept exactly", "text", R"({"k":"  مرحبا \n"})", R"("  مرحبا \n")"},
    {"empty text", "text", R"({"k":""})", R"("")"},
    {"text missing", "text", R"({})", ERR("command cmd missing required key k")},
    {"text null", "text", R"({"k":null})", ERR("invalid type: null, expected a string")},
    {"text number", "text", R"({"k":5})", ERR("invalid type: integer `5`, expected a string")},
    {"text bool", "text", R"({"k":true})", ERR("invalid type: boolean `true`, expected a string")},
    {"text array", "text", R"({"k":[]})", ERR("invalid type: a sequence, expected a string")},
    {"text object", "text", R"({"k":{}})", ERR("invalid type: a map, expected a string")},
    {"key case matters", "text", R"({"K":"x"})", ERR("command cmd missing required key k")},
    {"arguments not an object", "text", R"(null)", ERR("command cmd missing required key k")},
    // optional text
    {"optional text given", "optional_text", R"({"k":"hi"})", R"("hi")"},
    {"optional text missing", "optional_text", R"({})", "null"},
    {"optional text null", "optional_text", R"({"k":null})", "null"},
    {"optional text wrong type", "optional_text", R"({"k":1})",
     ERR("invalid type: integer `1`, expected a string")},
    // u32
    {"u32 zero", "u32", R"({"k":0})", "0"},
    {"u32 max", "u32", R"({"k":4294967295})", "4294967295"},
    {"u32 too large", "u32", R"({"k":4294967296})",
     ERR("invalid value: integer `4294967296`, expected u32")},
    {"u32 negative", "u32", R"({"k":-1})", ERR("invalid value: integer `-1`, expected u32")},
    {"u32 fractional", "u32", R"({"k":9600.5})",
     ERR("invalid type: floating point `9600.5`, expected u32")},
    {"u32 whole float", "u32", R"({"k":9600.0})",
     ERR("invalid type: floating point `9600.0`, expected u32")},
    {"u32 text", "u32", R"({"k":"9600"})", ERR("invalid type: string \"9600\", expected u32")},
    {"u32 null", "u32", R"({"k":null})", ERR("invalid type: null, expected u32")},
    {"u32 missing", "u32", R"({})", ERR("command cmd missing required key k")},
    // i64
    {"i64 negative", "i64", R"({"k":-1})", "-1"},
    {"i64 min", "i64", R"({"k":-9223372036854775808})", "-9223372036854775808"},
    {"i64 max", "i64", R"({"k":9223372036854775807})", "9223372036854775807"},
    {"i64 too large", "i64", R"({"k":9223372036854775808})",
     ERR("invalid value: integer `9223372036854775808`, expected i64")},
    {"i64 whole float", "i64", R"({"k":1.0})", ERR("invalid type: floating point `1.0`, expected i64")},
    {"i64 null", "i64", R"({"k":null})", ERR("invalid type: null, expected i64")},
    // optional u64
    {"u64 given", "optional_u64", R"({"k":18446744073709551615})", "18446744073709551615"},
    {"u64 missing", "optional_u64", R"({})", "null"},
    {"u64 null", "optional_u64", R"({"k":null})", "null"},
    {"u64 negative", "optional_u64", R"({"k":-5})", ERR("invalid value: integer `-5`, expected u64")},
    {"u64 fractional", "optional_u64", R"({"k":2.5})",
     ERR("invalid type: floating point `2.5`, expected u64")},
    // bytes
    {"bytes bounds", "bytes", R"({"k":[0,255]})", "[0,255]"},
    {"bytes empty", "bytes", R"({"k":[]})", "[]"},
    {"byte too large", "bytes", R"({"k":[1,256]})", ERR("invalid value: integer `256`, expected u8")},
    {"byte negative", "bytes", R"({"k":[-1]})", ERR("invalid value: integer `-1`, expected u8")},
    {"byte fractional", "bytes", R"({"k":[1.5]})",
     ERR("invalid type: floating point `1.5`, expected u8")},
    {"byte text", "bytes", R"({"k":["a"]})", ERR("invalid type: string \"a\", expected u8")},
    {"bytes not array", "bytes", R"({"k":"AAEC"})",
     ERR("invalid type: string \"AAEC\", expected a sequence")},
    {"bytes null", "bytes", R"({"k":null})", ERR("invalid type: null, expected a sequence")},
};

// Labels must stay distinct after CaseLabel has replaced spaces and punctuation, because gtest
// refuses duplicate names: "u32 max" and "u32-max" would both become u32_max.
INSTANTIATE_TEST_SUITE_P(Table, ArgReaderDecodes, ::testing::ValuesIn(kCases),
                         zelvora::testing::CaseLabel());

TEST(ArgReaderDecodes, PrefixNamesKeyAndCommand) {
  const Json args = Json::object();
  try {
    // The table fixes the key as `k` and the command as `cmd`, so only this call shows that both
    // names in the message follow the arguments given.
    ArgReader(args, "print_raw").text("printerName");
    FAIL();
  } catch (const DecodeError& e) {
    EXPECT_STREQ(e.what(),
                 "invalid args `printerName` for command `print_raw`: command print_raw missing "
                 "required key printerName");
  }
}

}  // namespace
}  // namespace zelvora
