// Engine start and stop, and the bridge's argument codes in the order it checks them.
#include <gtest/gtest.h>

#include <cstring>

#include "bridge_fixture.hh"

namespace zelvora::testing {
namespace {

// Uses no fixture, because StartedEngine would have started the engine already.
TEST(EngineLifecycle, StartsAndStopsTwiceAndIsIdempotent) {
  setenv("ZELVORA_SIP_BIND", "127.0.0.1", 1);
  // The buffer starts filled so that the empty string after a successful start proves the bridge
  // cleared it.
  char message[1024] = "stale";
  EXPECT_EQ(sip_engine_stop(), 0);  // stopped: nothing to do
  // The second round shows that a stop leaves nothing behind that blocks a new start.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(sip_engine_start(message, sizeof message), 0) << message;
    EXPECT_STREQ(message, "");
    EXPECT_EQ(sip_engine_is_started(), 1);
    EXPECT_EQ(sip_engine_start(message, sizeof message), 0);  // already started
    EXPECT_EQ(sip_engine_stop(), 0);
    EXPECT_EQ(sip_engine_is_started(), 0);
    EXPECT_EQ(sip_engine_stop(), 0);
  }
}

// One bridge call with its arguments fixed. The lambdas capture nothing, so they convert to this
// plain function pointer, and calls of different shapes fit one table.
struct CodeCase {
  const char* label;
  int (*call)(char* message, size_t len);
  int code;
  const char* message;
};

// On a stopped engine: the not-started codes, and the calls that succeed doing nothing.
const CodeCase kStopped[] = {
    {"register", [](char* m, size_t n) { return sip_register_line(0, "", "", "", 0, m, n); }, -1001,
     "SIP engine is not started"},
    {"registration status",
     [](char* m, size_t n) { return sip_registration_status(1, nullptr, nullptr, nullptr, 0, m, n); },
     -1201, "SIP engine is not started"},
    {"make call", [](char* m, size_t n) { return sip_make_call(1, "", nullptr, m, n); }, -1301,
     "SIP engine is not started"},
    {"call status",
     [](char* m, size_t n) {
       // All the out pointers are null here: a stopped engine answers before it needs any of them.
       return sip_call_status(1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                              0, nullptr, nullptr, m, n);
     },
     -1401, "SIP engine is not started"},
    {"answer", [](char* m, size_t n) { return sip_answer_call(1, m, n); }, -1501,
     "SIP engine is not started"},
    {"unregister", [](char* m, size_t n) { return sip_unregister_line(1, m, n); }, 0, ""},
    {"reject", [](char* m, size_t n) { return sip_reject_call(1, m, n); }, 0, ""},
    {"hangup", [](char* m, size_t n) { return sip_hangup_call(1, m, n); }, 0, ""},
};

TEST(StoppedEngine, AnswersItsCodesAndMessages) {
  // The engine is shared by the whole process. One left running by another test would change every
  // code below, so the test ends here in that case.
  ASSERT_EQ(sip_engine_is_started(), 0);
  for (const CodeCase& c : kStopped) {
    char message[1024] = "stale";
    EXPECT_EQ(c.call(message, sizeof message), c.code) << c.label;
    EXPECT_STREQ(message, c.message) << c.label;
  }
  // A message cut to the buffer keeps the code.
  char small[8];
  // Eight bytes hold seven characters and the terminator, so "SIP engine is not started" is cut to
  // "SIP eng".
  EXPECT_EQ(sip_answer_call(1, small, sizeof small), -1501);
  EXPECT_STREQ(small, "SIP eng");
}

using StartedEngineChecks = StartedEngine;

struct RegisterCase {
  int64_t line;
  const char* user;
  const char* password;
  const char* host;
  unsigned port;
  int code;
  const char* message;
};

TEST_F(StartedEngineChecks, RegisterChecksArgumentsInOrder) {
  // Several arguments are wrong in most rows, and the code must name the first. Row one has
  // nothing valid but reports only the line id; each later step repairs one argument and reaches
  // the next check. 65536 is the first value above the port range.
  const RegisterCase cases[] = {
      {0, "", "", "", 0, -1002, "Invalid line id"},
      {1, "", "", "", 0, -1003, "SIP username is required"},
      {1, nullptr, "", "", 0, -1003, "SIP username is required"},
      {1, "alice", "", "", 0, -1004, "SIP password is required"},
      {1, "alice", "pw", "", 0, -1005, "SIP host is required"},
      {1, "alice", "pw", "127.0.0.1", 0, -1006, "Invalid SIP port"},
      {1, "alice", "pw", "127.0.0.1", 65536, -1006, "Invalid SIP port"},
  };
  for (const RegisterCase& c : cases) {
    char message[1024];
    EXPECT_EQ(sip_register_line(c.line, c.user, c.password, c.host, c.port, message, sizeof message),
              c.code)
        << c.message;
    EXPECT_STREQ(message, c.message);
  }
}

TEST_F(StartedEngineChecks, LineAndCallChecksOnAnEmptyTable) {
  char message[1024];
  EXPECT_EQ(sip_make_call(1, "", nullptr, message, sizeof message), -1302);
  EXPECT_STREQ(message, "Destination is required");
  // Starts at 7 so that the -1 below proves a failed call writes the id.
  int call_id = 7;
  EXPECT_EQ(sip_make_call(1, "100", &call_id, message, sizeof message), -1303);
  EXPECT_STREQ(message, "SIP account is not registered in the engine");
  EXPECT_EQ(call_id, -1);
  EXPECT_EQ(registration(1).rc, -1202);
  EXPECT_EQ(sip_answer_call(1, message, sizeof message), -1502);
  EXPECT_STREQ(message, "Incoming call was not found");
  // With no call on the line, reject and hangup succeed while answer fails with -1502.
  EXPECT_EQ(sip_reject_call(1, message, sizeof message), 0);
  EXPECT_EQ(sip_hangup_call(1, message, sizeof message), 0);
  // Asking about a line that was never added is no error: it reads as idle.
  const CallView v = call_view(1);
  EXPECT_EQ(v.rc, 0);
  EXPECT_EQ(v.call_id, -1);
  EXPECT_EQ(v.state, -1);
  EXPECT_STREQ(v.state_text, "IDLE");
}

TEST_F(StartedEngineChecks, EightLinesThenTheTableIsFull) {
  // Nothing answers on this registrar port: accounts are added all the same.
  const int dead = free_udp_port();
  for (int64_t line = 1; line <= 8; ++line)
    ASSERT_EQ(add_line(line, "alice", "pw", "127.0.0.1", dead), 0) << line;
  char message[1024];
  // Line id 9 is valid, as its success further down shows; it is refused here only because eight
  // accounts exist.
  EXPECT_EQ(sip_register_line(9, "alice", "pw", "127.0.0.1", dead, message, sizeof message), -1007);
  EXPECT_STREQ(message, "Maximum SIP accounts reached");
  // Registering a line again replaces its account instead of taking a slot.
  EXPECT_EQ(add_line(3, "bob", "pw", "127.0.0.1", dead), 0);
  // Unregistering frees a slot; a stop empties the table.
  EXPECT_EQ(sip_unregister_line(5, message, sizeof message), 0);
  EXPECT_EQ(registration(5).rc, -1202);
  EXPECT_EQ(add_line(9, "alice", "pw", "127.0.0.1", dead), 0);
  ASSERT_EQ(sip_engine_stop(), 0);
  // The restart is needed to see the emptied table: a stopped engine would answer -1201 for any
  // line, not -1202.
  ASSERT_EQ(sip_engine_start(message, sizeof message), 0);
  for (int64_t line = 1; line <= 9; ++line) EXPECT_EQ(registration(line).rc, -1202) << line;
}

}  // namespace
}  // namespace zelvora::testing
