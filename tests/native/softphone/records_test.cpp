// The Arabic summaries of registration and call readings.
#include <gtest/gtest.h>

#include "softphone/softphone_records.hh"

namespace zelvora::softphone {
namespace {

// Feeds hand-made readings to the two functions that turn them into records for the page, and
// compares the Arabic message chosen for each. No engine runs, so states that are hard to bring
// about with a real peer can be listed as table rows.
struct RegCase {
  RegistrationReading reading;
  bool registering;
  const char* message;
};

TEST(RegistrationRecord, SummarisesTheReading) {
  // Registering is not part of the reading but derived from it: unregistered with code 0 or 100 is
  // still in progress, unregistered with 200 or above is a failure. An empty text leaves just the
  // code, as in 503, with no trailing space.
  const RegCase cases[] = {
      {{1, true, 200, "OK"}, false, "حساب SIP مسجل: 200 OK"},
      {{1, true, 200, ""}, false, "حساب SIP مسجل"},
      {{1, false, 0, ""}, true, "جاري تسجيل حساب SIP..."},
      {{1, false, 100, "Trying"}, true, "جاري تسجيل حساب SIP..."},
      // The stack answers a challenge itself: a 401 that reaches us is final.
      {{1, false, 401, "Unauthorized"}, false, "فشل تسجيل SIP: 401 Unauthorized"},
      {{1, false, 403, "Forbidden"}, false, "فشل تسجيل SIP: 403 Forbidden"},
      {{1, false, 200, "OK"}, false, "فشل تسجيل SIP: 200 OK"},  // registration removed
      {{1, false, 503, ""}, false, "فشل تسجيل SIP: 503"},
  };
  for (const RegCase& c : cases) {
    const Json r = registration_record(c.reading);
    EXPECT_EQ(r["registering"], c.registering) << c.message;
    EXPECT_EQ(r["message"], c.message);
  }
  // Comparing the dump also pins the key order and shows that no further field is present.
  EXPECT_EQ(registration_record({7, true, 200, "OK"}).dump(),
            R"({"line_id":7,"registered":true,"registering":false,"status_code":200,)"
            R"("status_text":"OK","message":"حساب SIP مسجل: 200 OK"})");
}

struct CallCase {
  CallReading reading;
  const char* message;
};

TEST(CallStatusRecord, SummarisesTheFirstCaseThatApplies) {
  auto r = [](int call_id, bool active, bool connected, const char* state, int code,
              const char* text) {
    // Fields not set here keep their defaults; the rows vary only what the message depends on.
    CallReading c;
    c.call_id = call_id;
    c.active = active;
    c.connected = connected;
    c.state_text = state;
    c.last_status_code = code;
    c.last_status_text = text;
    return c;
  };
  // The order of the cases matters: a connected call is reported as connected although its state
  // text is CONFIRMED, and the state text is shown only while the call is active but not
  // connected. Code 0 after the end adds nothing to the message.
  const CallCase cases[] = {
      {r(-1, false, false, "IDLE", 0, ""), "لا توجد مكالمة"},
      {r(0, true, true, "CONFIRMED", 200, "OK"), "المكالمة متصلة"},
      {r(0, true, false, "EARLY", 180, "Ringing"), "حالة المكالمة: EARLY"},
      {r(0, true, false, "", 0, ""), "جاري الاتصال..."},
      {r(0, false, false, "DISCONNECTED", 0, ""), "انتهت المكالمة"},
      {r(0, false, false, "DISCONNECTED", 486, "Busy Here"), "انتهت المكالمة: 486 Busy Here"},
      {r(0, false, false, "DISCONNECTED", 487, ""), "انتهت المكالمة: 487"},
  };
  for (const CallCase& c : cases) EXPECT_EQ(call_status_record(c.reading)["message"], c.message);
}

}  // namespace
}  // namespace zelvora::softphone
