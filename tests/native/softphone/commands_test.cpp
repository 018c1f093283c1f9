// The softphone commands' checks, records and the test event, engine stopped and started.
#include <gtest/gtest.h>

#include "command_fixture.hh"

namespace zelvora::testing {
namespace {

// Checks the commands' replies without any SIP peer: first with the engine stopped, then running
// with nothing registered, and last the test event, which needs no engine. The fixture's call
// turns a failure into a string of "!" and the error text, so successes and failures go through
// the same comparison. SetUp clears the event log and TearDown stops the engine, which lets each
// test assume a stopped engine and no events.
const Json kStopped = {{"initialized", false},
                       {"engine", "sofia-sip"},
                       {"sip_connected", false},
                       {"message", "محرك الاتصالات متوقف"}};
const Json kRunning = {{"initialized", true},
                       {"engine", "sofia-sip"},
                       {"sip_connected", true},
                       {"message", "محرك الاتصالات يعمل"}};

// A repeated start or stop answers the current status instead of an error. The second round shows
// that the engine can start again in the same process after a stop.
TEST_F(Commands, StartAndStopTwiceAnswerTheEngineStatus) {
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(call("softphone_status"), kStopped);
    EXPECT_EQ(call("softphone_start"), kRunning);
    EXPECT_EQ(call("softphone_start"), kRunning);
    EXPECT_EQ(call("softphone_status"), kRunning);
    EXPECT_EQ(call("softphone_stop"), kStopped);
    EXPECT_EQ(call("softphone_stop"), kStopped);
  }
}

// The answer is parsed as JSON before comparing, so an error text needs its own quotes inside the
// literal, while a bare null stands for success without a record.
struct Case {
  const char* command;
  Json args;
  const char* answer;  // JSON: null, or "!" + error text
};

// The keys are spelled as the page sends them. The port is a long so that a value beyond 65535,
// such as 70000, can reach the check.
Json reg(std::int64_t line, const char* user, const char* password, const char* host, long port) {
  return {{"lineId", line}, {"username", user}, {"password", password}, {"host", host}, {"port", port}};
}

// Engine stopped: argument checks come first, in order, then the engine check; the calls that
// have nothing to undo succeed.
TEST_F(Commands, ChecksArgumentsBeforeTheEngineInOrder) {
  const Case cases[] = {
      {"softphone_register", reg(0, "", "", "", 0), "\"!رقم الخط غير صحيح\""},
      {"softphone_register", reg(1, " \t", "", "", 0), "\"!اسم مستخدم SIP مطلوب\""},
      {"softphone_register", reg(1, "alice", "", "", 0), "\"!كلمة مرور SIP مطلوبة\""},
      {"softphone_register", reg(1, "alice", "pw", "  ", 0), "\"!SIP Host مطلوب\""},
      {"softphone_register", reg(1, "alice", "pw", "h", 70000), "\"!SIP Port غير صحيح\""},
      // A password of spaces is a password: it goes on as typed.
      {"softphone_register", reg(1, "alice", "  ", "h", 5060), "\"!محرك الاتصالات متوقف\""},
      {"softphone_make_call", Json::parse(R"({"lineId":0,"destination":""})"), "\"!رقم الخط غير صحيح\""},
      {"softphone_make_call", Json::parse(R"({"lineId":1,"destination":"  "})"), "\"!رقم أو عنوان SIP مطلوب\""},
      {"softphone_make_call", Json::parse(R"({"lineId":1,"destination":"100"})"), "\"!محرك الاتصالات متوقف\""},
      {"softphone_answer", Json::parse(R"({"lineId":-4})"), "\"!رقم الخط غير صحيح\""},
      {"softphone_answer", Json::parse(R"({"lineId":1})"), "\"!محرك الاتصالات متوقف\""},
      {"softphone_registration_status", Json::parse(R"({"lineId":1})"), "\"!محرك الاتصالات متوقف\""},
      {"softphone_call_status", Json::parse(R"({"lineId":0})"), "\"!رقم الخط غير صحيح\""},
      {"softphone_call_status", Json::parse(R"({"lineId":1})"), "\"!محرك الاتصالات متوقف\""},
      {"softphone_reject", Json::parse(R"({"lineId":1})"), "null"},
      {"softphone_hangup", Json::parse(R"({"lineId":1})"), "null"},
      {"softphone_end_call", Json::parse(R"({"lineId":1})"), "null"},
      {"softphone_unregister", Json::parse(R"({"lineId":1})"), "null"},
      {"softphone_unregister", Json::parse(R"({"lineId":0})"), "\"!رقم الخط غير صحيح\""},
      {"softphone_test_incoming", Json::parse(R"({"callerNumber":" ","lineNumber":"","lineId":1})"), "\"!رقم المتصل مطلوب\""},
      {"softphone_test_incoming", Json::parse(R"({"callerNumber":"100","lineNumber":" ","lineId":1})"), "\"!رقم الخط مطلوب\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call(c.command, c.args), Json::parse(c.answer)) << c.command << " " << c.args.dump();
  // Neither the refused test events nor the hangups with nothing to end may reach the page.
  EXPECT_TRUE(emitted().all.empty());
}

TEST_F(Commands, StartedEngineRefusesTextsWithAZeroCharacter) {
  ASSERT_EQ(call("softphone_start"), kRunning);
  Json args = reg(1, "x", "pw", "h", 5060);
  // The length is given because a string built from the bare literal would end at the zero and
  // hold only "al".
  args["username"] = std::string("al\0ice", 6);
  EXPECT_EQ(call("softphone_register", args), "!SIP Username يحتوي على قيمة غير صالحة");
  // The name is mended first, so that the password is the only bad text left.
  args["username"] = "alice";
  args["password"] = std::string("p\0w", 3);
  EXPECT_EQ(call("softphone_register", args), "!SIP Password يحتوي على قيمة غير صالحة");
  // Built in two pieces because "\02" in one literal would be read as a single octal escape, not
  // as a zero followed by the digit 2.
  EXPECT_EQ(call("softphone_make_call", {{"lineId", 1}, {"destination", std::string("1\0", 2) + "2"}}),
            "!رقم الاتصال يحتوي على قيمة غير صالحة");
  // With nothing registered the bridge's own English text passes through.
  EXPECT_EQ(call("softphone_make_call", {{"lineId", 1}, {"destination", "100"}}),
            "!SIP account is not registered in the engine");
  EXPECT_EQ(call("softphone_registration_status", {{"lineId", 1}}),
            "!SIP account is not loaded in the engine");
  EXPECT_EQ(call("softphone_answer", {{"lineId", 1}}), "!Incoming call was not found");
  // A line without a call is no error here, unlike the registration status above: it answers an
  // idle record with -1 for both call id and state code.
  EXPECT_EQ(call("softphone_call_status", {{"lineId", 2}}),
            Json::parse(R"({"line_id":2,"call_id":-1,"active":false,"connected":false,
              "state_code":-1,"state_text":"IDLE","last_status_code":0,"last_status_text":"",
              "media_active":false,"duration_seconds":0,"message":"لا توجد مكالمة"})"));
  EXPECT_EQ(call("softphone_hangup", {{"lineId", 2}}), nullptr);
}

// This command does not check the line number: -9 goes through to the payload, where other
// commands refuse 0 and -4. Both numbers are trimmed, and the call id -1 sets the event apart from
// a real call, whose id is 0 or more.
TEST_F(Commands, TestIncomingEmitsWhileStoppedWithCallIdMinusOne) {
  EXPECT_EQ(call("softphone_test_incoming",
                 {{"callerNumber", " 0551234567 "}, {"lineNumber", "\t201"}, {"lineId", -9}}),
            nullptr);
  const auto events = emitted().named("softphone://incoming-call");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload.dump(),
            R"({"line_id":-9,"pjsua_call_id":-1,"caller_number":"0551234567","line_number":"201"})");
}

TEST_F(Commands, TestIncomingReportsAFailedEmit) {
  // A separate handle is needed because recording_app is shared by the whole run and its emitter
  // does not throw.
  AppHandle broken{"/nonexistent", [](std::string_view, const Json&) {
                     throw std::runtime_error("event service closed");
                   }};
  CommandContext broken_ctx{broken, terminal_state};
  std::optional<Result<Json>> answer;
  // Called directly, since the fixture's call is tied to its own context. The return value only
  // says that the command is known; the failure itself travels in answer.
  ASSERT_TRUE(invoke_handler("softphone_test_incoming",
                             {{"callerNumber", "1"}, {"lineNumber", "2"}, {"lineId", 1}}, broken_ctx,
                             answer));
  ASSERT_FALSE(answer->ok());
  // The exception must not escape the command: its text is appended to the Arabic prefix.
  EXPECT_EQ(answer->error(), "تعذر إرسال حدث المكالمة التجريبية: event service closed");
}

}  // namespace
}  // namespace zelvora::testing
