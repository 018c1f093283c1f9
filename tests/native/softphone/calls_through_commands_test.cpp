// Registration, calls and their events through the commands, against real sipp peers.
#include <gtest/gtest.h>

#include "command_fixture.hh"

namespace zelvora::testing {
namespace {

class CommandCalls : public Commands {
 protected:
  void SetUp() override {
    Commands::SetUp();
    ASSERT_EQ(call("softphone_start")["initialized"], true);
    pbx_port = free_udp_port();
    pbx = pbx_peer(pbx_port);
  }
  // The spaces around the name are there to be trimmed; the incoming call test later looks for
  // "sip:alice@" in the line's address.
  Json register_alice(const char* password) {
    return call("softphone_register", {{"lineId", 12},
                                       {"username", " alice "},
                                       {"password", password},
                                       {"host", "127.0.0.1"},
                                       {"port", pbx_port}});
  }
  Json status() { return call("softphone_registration_status", {{"lineId", 12}}); }
  Json call_status() { return call("softphone_call_status", {{"lineId", 12}}); }

  int pbx_port = 0;
  std::unique_ptr<SippPeer> pbx;
};

TEST_F(CommandCalls, RegistersThenCallsAndEndsWithOneEvent) {
  // The reply does not wait for the peer: code 0 with registering true means no answer yet, and
  // the outcome is read by polling.
  EXPECT_EQ(register_alice("s3cret-pw"),
            Json::parse(R"({"line_id":12,"registered":false,"registering":true,"status_code":0,
              "status_text":"","message":"جاري تسجيل حساب SIP..."})"));
  ASSERT_TRUE(eventually([&] { return status()["registered"] == true; }));
  EXPECT_EQ(status()["message"], "حساب SIP مسجل: 200 OK");

  const std::string destination = "desk@127.0.0.1:" + std::to_string(pbx_port);
  const Json made = call("softphone_make_call", {{"lineId", 12}, {"destination", " " + destination + " "}});
  ASSERT_TRUE(made.is_object()) << made;
  EXPECT_EQ(made["destination"], destination);
  EXPECT_EQ(made["message"], "تم بدء المكالمة");
  // Ending waits for media, because a call ended before it is answered is cancelled rather than
  // hung up and would not finish with 200.
  ASSERT_TRUE(eventually([&] { return call_status()["media_active"] == true; }));
  EXPECT_EQ(call_status()["message"], "المكالمة متصلة");
  EXPECT_EQ(call("softphone_end_call", {{"lineId", 12}}), nullptr);
  ASSERT_TRUE(eventually([] { return emitted().named("softphone://call-ended").size() == 1; }));
  const Json ended = emitted().named("softphone://call-ended")[0].payload;
  // The dumped texts are compared, so key order counts too, and the id must be the one
  // softphone_make_call returned.
  EXPECT_EQ(ended.dump(), Json({{"line_id", 12},
                                {"pjsua_call_id", made["call_id"]},
                                {"status_code", 200},
                                {"status_text", "Normal call clearing"}})
                              .dump());
  const Json over = call_status();
  EXPECT_EQ(over["message"], "انتهت المكالمة: 200 Normal call clearing");
  EXPECT_EQ(over["state_text"], "DISCONNECTED");
  EXPECT_EQ(over["media_active"], false) << "the call's audio went with it";
}

TEST_F(CommandCalls, RefusedRegistrationIsAFinalFailure) {
  register_alice("not-the-password");
  // Polls registering, not registered: the latter is already false before the peer has answered.
  ASSERT_TRUE(eventually([&] { return status()["registering"] == false; }));
  const Json s = status();
  EXPECT_EQ(s["registered"], false);
  EXPECT_EQ(s["status_code"], 403);
  EXPECT_EQ(s["message"], "فشل تسجيل SIP: 403 Forbidden");
}

TEST_F(CommandCalls, IncomingCallIsAnnouncedToThePage) {
  register_alice("s3cret-pw");
  auto peer = caller_peer(sipp_scenario("uac_answered.xml"), "alice", sip_port);
  ASSERT_TRUE(eventually([] { return emitted().named("softphone://incoming-call").size() == 1; }));
  const Json in = emitted().named("softphone://incoming-call")[0].payload;
  EXPECT_EQ(in["line_id"], 12);
  EXPECT_GE(in["pjsua_call_id"].get<int>(), 0);
  // rfind with position 0 is a prefix test; it stops before the caller's port, which the test does
  // not fix.
  EXPECT_EQ(in["caller_number"].get<std::string>().rfind("\"Front Desk\" <sip:0551234567@127.0.0.1:", 0), 0u)
      << in["caller_number"];
  EXPECT_NE(in["line_number"].get<std::string>().find("sip:alice@"), std::string::npos);
  EXPECT_EQ(call("softphone_answer", {{"lineId", 12}}), nullptr);
  ASSERT_TRUE(eventually([&] { return call_status()["media_active"] == true; }));
  // Nothing here ends the call, so this event comes from the caller's hangup.
  ASSERT_TRUE(eventually([] { return emitted().named("softphone://call-ended").size() == 1; }));
  EXPECT_EQ(call_status()["media_active"], false) << "the caller hung up; no audio is left";
  EXPECT_EQ(peer->wait_exit(), 0);
}

}  // namespace
}  // namespace zelvora::testing
