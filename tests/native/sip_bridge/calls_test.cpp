// Outgoing and incoming calls against real sipp peers on loopback, with RTP echoed back.
#include <gtest/gtest.h>

#include <set>

#include "bridge_fixture.hh"

namespace zelvora::testing {
namespace {

constexpr int64_t kLine = 3;

class Calls : public StartedEngine {
 protected:
  // The engine has to run before a line is added; a stopped one answers -1001.
  void SetUp() override {
    StartedEngine::SetUp();
    // The line's registrar host is the peers' address; nothing answers on its port.
    ASSERT_EQ(add_line(kLine, "alice", "s3cret-pw", "127.0.0.1", free_udp_port()), 0);
  }

  // A UAS that answers one call (or refuses "busy") and exits 0 once it went as scripted.
  std::unique_ptr<SippPeer> callee(int& port, const char* ip = "127.0.0.1", bool one_call = true) {
    // The port is passed by reference because pbx_peer may pick another when this one is taken.
    // Build the destination only after this call returns.
    if (port == 0) port = free_udp_port(ip);
    return pbx_peer(port, ip, one_call);
  }

  // A caller running `scenario` towards our SIP port as user `user`.
  std::unique_ptr<SippPeer> caller(const std::string& scenario, const char* user,
                                   const char* ip = "127.0.0.1") {
    return caller_peer(scenario, user, sip_port, ip);
  }

  // Uses EXPECT, as gtest's ASSERT macros only work in functions returning void. Callers that
  // depend on the call check the returned id, which is 0 or more for a real call.
  int dial(const std::string& destination) {
    char message[1024];
    int call_id = -1;
    const int rc = sip_make_call(kLine, destination.c_str(), &call_id, message, sizeof message);
    EXPECT_EQ(rc, 0) << message;
    return call_id;
  }

  int hangup() {
    char message[1024];
    return sip_hangup_call(kLine, message, sizeof message);
  }
};

TEST_F(Calls, OutgoingCallGoesThroughItsStatesWithAudioBothWaysAndEndsOnce) {
  int port = 0;
  auto peer = callee(port);
  const int call_id = dial("sip:desk@127.0.0.1:" + std::to_string(port));
  ASSERT_GE(call_id, 0);
  std::set<int> seen;
  // The polling also does the collecting: each look, 20 ms apart, adds the current state to the
  // set. A state is only seen if the peer holds it longer than that gap.
  ASSERT_TRUE(eventually([&] {
    const CallView v = call_view(kLine);
    seen.insert(v.state);
    return v.connected == 1 && v.media == 1;
  }));
  EXPECT_TRUE(seen.count(SIP_INV_STATE_CALLING)) << "CALLING before the peer rang";
  EXPECT_TRUE(seen.count(SIP_INV_STATE_EARLY)) << "EARLY while it rang";
  const CallView up = call_view(kLine);
  EXPECT_EQ(up.call_id, call_id);
  EXPECT_STREQ(up.state_text, "CONFIRMED");
  EXPECT_EQ(up.last_status, 200);

  EXPECT_EQ(hangup(), 0);
  // Hangup returning 0 does not mean the call is over; the "ended" event does, so the status is
  // read only after it.
  ASSERT_TRUE(eventually([] { return event_log().count("ended") == 1; }));
  EXPECT_EQ(peer->wait_exit(), 0);
  const CallView down = call_view(kLine);
  // An ended call stays readable on its line, with its id and last state.
  EXPECT_EQ(down.call_id, call_id);
  EXPECT_EQ(down.active, 0);
  EXPECT_EQ(down.connected, 0);
  EXPECT_EQ(down.state, SIP_INV_STATE_DISCONNECTED);
  EXPECT_STREQ(down.state_text, "DISCONNECTED");
  const BridgeEvent ended = event_log().snapshot().back();
  EXPECT_EQ(ended.line_id, kLine);
  EXPECT_EQ(ended.call_id, call_id);
  // Counted again after the peer has exited, so that a second "ended" event for the same call
  // would show by now.
  EXPECT_EQ(event_log().count("ended"), 1u);
}

TEST_F(Calls, DestinationFormsReachThePeer) {
  // A bare number goes to the line's host on the default port: a peer of its own on 5060.
  const std::string own_host = "127.0.0." + std::to_string(2 + getpid() % 200);
  int default_port = 5060;
  auto on_default = callee(default_port, own_host.c_str(), false);
  // Registering the same line again replaces the account from SetUp, and with it the host that a
  // bare number is sent to.
  ASSERT_EQ(add_line(kLine, "alice", "s3cret-pw", own_host.c_str(), 5060), 0);
  int port = 0;
  auto peer = callee(port, "127.0.0.1", false);
  const std::string at_port = "@127.0.0.1:" + std::to_string(port);
  // The three forms are a bare number, user and host without a scheme, and a full SIP URI. Only
  // the first one relies on the line's host.
  for (const std::string& destination : {std::string("100"), "bob" + at_port, "sip:x" + at_port}) {
    ASSERT_GE(dial(destination), 0) << destination;
    EXPECT_TRUE(eventually([] { return call_view(kLine).connected == 1; })) << destination;
    EXPECT_EQ(hangup(), 0);
    // The next round dials on the same line, which would answer -1304 while this call is still
    // alive.
    EXPECT_TRUE(eventually([] { return call_view(kLine).state == SIP_INV_STATE_DISCONNECTED; }))
        << destination;
  }
}

TEST_F(Calls, BusyCalleeEndsTheCallWith486) {
  int port = 0;
  auto peer = callee(port);
  // The user name picks the peer's behaviour: "busy" is refused, anyone else is answered.
  const int call_id = dial("sip:busy@127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(eventually([] { return event_log().count("ended") == 1; }));
  const BridgeEvent ended = event_log().snapshot().back();
  EXPECT_EQ(ended.call_id, call_id);
  EXPECT_EQ(ended.status, 486);
  EXPECT_EQ(ended.text, "Busy Here");
  const CallView v = call_view(kLine);
  EXPECT_EQ(v.last_status, 486);
  EXPECT_EQ(v.active, 0);
  EXPECT_EQ(peer->wait_exit(), 0);
}

TEST_F(Calls, OneCallPerLineUntilItEnded) {
  int port = 0;
  // Two calls go to this peer, so it must not exit after the first one.
  auto peer = callee(port, "127.0.0.1", false);
  const std::string target = "sip:desk@127.0.0.1:" + std::to_string(port);
  const int first = dial(target);
  ASSERT_TRUE(eventually([] { return call_view(kLine).connected == 1; }));
  char message[1024];
  int second = 0;
  EXPECT_EQ(sip_make_call(kLine, target.c_str(), &second, message, sizeof message), -1304);
  EXPECT_STREQ(message, "This line already has an active call");
  EXPECT_EQ(hangup(), 0);
  // The line is free again only once the call has ended, so dialling straight after hangup could
  // still meet -1304.
  ASSERT_TRUE(eventually([] { return event_log().count("ended") == 1; }));
  const int next = dial(target);
  EXPECT_NE(next, first);
  // The status switches to the new call as soon as dialling returns; the ended one no longer
  // shows.
  EXPECT_EQ(call_view(kLine).call_id, next);
  ASSERT_TRUE(eventually([] { return call_view(kLine).connected == 1; }));
  EXPECT_EQ(hangup(), 0);
  // The log is not cleared within a test, so two calls leave two "ended" events.
  EXPECT_TRUE(eventually([] { return event_log().count("ended") == 2; }));
}

TEST_F(Calls, IncomingCallRingsIsAnsweredAndEndsOnRemoteBye) {
  auto peer = caller(sipp_scenario("uac_answered.xml"), "alice");
  ASSERT_TRUE(eventually([] { return event_log().count("incoming") == 1; }));
  const BridgeEvent in = event_log().snapshot().front();
  EXPECT_EQ(in.line_id, kLine);
  EXPECT_NE(in.text.find("0551234567"), std::string::npos) << in.text;
  EXPECT_NE(in.local.find("alice"), std::string::npos) << in.local;
  // The status knows the ringing call under the id given to the callback, and counts it as active
  // before it is answered.
  EXPECT_EQ(call_view(kLine).call_id, in.call_id);
  EXPECT_EQ(call_view(kLine).active, 1);
  char message[1024];
  ASSERT_EQ(sip_answer_call(kLine, message, sizeof message), 0) << message;
  EXPECT_TRUE(eventually([] {
    const CallView v = call_view(kLine);
    return v.connected == 1 && v.media == 1;
  }));
  // Nothing hangs up on our side: the peer's BYE alone has to produce this event.
  ASSERT_TRUE(eventually([] { return event_log().count("ended") == 1; }));
  EXPECT_EQ(peer->wait_exit(), 0);  // it got 180 before 200, and its BYE was answered
  const CallView v = call_view(kLine);
  EXPECT_EQ(v.call_id, in.call_id);
  EXPECT_EQ(v.active, 0);
  EXPECT_STREQ(v.state_text, "DISCONNECTED");
}

TEST_F(Calls, IncomingCallsThatCannotBeTakenAreRefused) {
  struct Case {
    const char* label;
    const char* user;
    const char* ip;
    int code;
  };
  const Case cases[] = {
      {"unknown user", "nobody", "127.0.0.1", 404},
      {"not the line's registrar", "alice", "127.0.0.9", 403},
  };
  for (const Case& c : cases) {
    // The expected code is written into the scenario, so the peer itself checks the refusal and
    // exits 0 only if it got that code.
    auto peer = caller(sipp_scenario_for_code("uac_refused.xml.in", c.code), c.user, c.ip);
    EXPECT_EQ(peer->wait_exit(), 0) << c.label;
  }
  // A refused call must not reach the shell, or it would ring for a call that cannot be answered.
  EXPECT_EQ(event_log().count("incoming"), 0u);
}

TEST_F(Calls, IncomingCallToABusyLineGets486) {
  int port = 0;
  auto callee_peer = callee(port);
  dial("sip:desk@127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(eventually([] { return call_view(kLine).connected == 1; }));
  // This caller uses the line's own user and host address, so neither 404 nor 403 applies and only
  // the running call is left as a reason to refuse.
  auto peer = caller(sipp_scenario_for_code("uac_refused.xml.in", 486), "alice");
  EXPECT_EQ(peer->wait_exit(), 0);
  EXPECT_EQ(event_log().count("incoming"), 0u);
  EXPECT_EQ(call_view(kLine).connected, 1);  // the first call is untouched
  EXPECT_EQ(hangup(), 0);
}

TEST_F(Calls, RejectedCallCannotBeAnsweredAfterwards) {
  auto peer = caller(sipp_scenario_for_code("uac_refused.xml.in", 603), "alice");
  // The wait is needed: rejecting on a line without a call also returns 0 but does nothing, and
  // the peer would then never get its 603.
  ASSERT_TRUE(eventually([] { return event_log().count("incoming") == 1; }));
  char message[1024];
  ASSERT_EQ(sip_reject_call(kLine, message, sizeof message), 0) << message;
  EXPECT_EQ(peer->wait_exit(), 0);
  // The peer can exit before our side has marked the call as disconnected, so its exit alone is
  // not enough to go on.
  ASSERT_TRUE(eventually([] { return call_view(kLine).state == SIP_INV_STATE_DISCONNECTED; }));
  EXPECT_EQ(sip_answer_call(kLine, message, sizeof message), -1502);
  EXPECT_STREQ(message, "Incoming call was not found");
  EXPECT_EQ(call_view(kLine).last_status, 603);
}

TEST_F(Calls, StoppingTheEngineDuringACallSendsBye) {
  int port = 0;
  auto peer = callee(port);
  dial("sip:desk@127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(eventually([] { return call_view(kLine).connected == 1; }));
  // The hangup is left out on purpose, so the BYE can only come from the stop. TearDown stops the
  // engine again, which returns 0.
  ASSERT_EQ(sip_engine_stop(), 0);
  EXPECT_EQ(peer->wait_exit(), 0);  // the peer's scenario ends only with our BYE answered
  EXPECT_EQ(sip_engine_is_started(), 0);
}

}  // namespace
}  // namespace zelvora::testing

namespace zelvora::testing {
namespace {

// The strings are pasted into the scenario as they are: proto and pt belong to the media line, map
// names the codec and its clock rate.
struct CodecCase {
  const char* proto;
  const char* pt;
  const char* map;
  bool srtp;
};

class CodecCalls : public Calls, public ::testing::WithParamInterface<CodecCase> {};

// An incoming call offering only one codec is answered in kind and its audio flows both ways;
// an RTP/SAVP offer gets an RTP/SAVP answer with our own key.
TEST_P(CodecCalls, AnswersTheOfferedCodecWithAudioBothWays) {
  const CodecCase& c = GetParam();
  // The leading line break puts the attribute on an SDP line of its own; without SRTP the
  // placeholder is replaced by nothing.
  const std::string crypto =
      c.srtp ? "\na=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz"
             : "";
  // A pattern for the answer, for example "m=audio [0-9]+ RTP/AVP 8" for PCMA. The port is left
  // open because it is chosen at run time, and so is the key after "inline:".
  const std::string check = std::string("m=audio [0-9]+ ") + c.proto + " " + c.pt +
                            (c.srtp ? ".*a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:" : "");
  // The first four characters of each value go into the written file's name. PCMA gives
  // "_RTP__8_PCMA__m_au", so payload type and codec keep the cases' files apart.
  auto peer = caller(sipp_scenario_from("uac_codec.xml.in", {{"PROTO", c.proto},
                                                             {"PT", c.pt},
                                                             {"MAP", c.map},
                                                             {"CRYPTO", crypto},
                                                             {"CHECK", check}}),
                     "alice");
  ASSERT_TRUE(eventually([] { return event_log().count("incoming") == 1; }));
  char message[1024];
  ASSERT_EQ(sip_answer_call(kLine, message, sizeof message), 0) << message;
  EXPECT_TRUE(eventually([] { return call_view(kLine).media == 1; })) << c.map;
  EXPECT_EQ(peer->wait_exit(), 0) << c.map;  // it saw the answer it expected
}

// Payload types 0, 3, 8 and 9 have fixed meanings in RTP, while 101 and 102 are dynamic and get
// theirs from the map alone. G722 is listed at 8000 because its RTP clock uses that rate, although
// it samples at 16000.
INSTANTIATE_TEST_SUITE_P(
    Codecs, CodecCalls,
    ::testing::Values(CodecCase{"RTP/AVP", "8", "PCMA/8000", false},
                      CodecCase{"RTP/AVP", "9", "G722/8000", false},
                      CodecCase{"RTP/AVP", "3", "GSM/8000", false},
                      CodecCase{"RTP/AVP", "101", "speex/8000", false},
                      CodecCase{"RTP/AVP", "102", "L16/8000", false},
                      CodecCase{"RTP/SAVP", "0", "PCMU/8000", true}),
    [](const auto& info) {
      // gtest allows only letters, digits and underscores in these names, so the map is cut at its
      // slash: "PCMU/8000" with SRTP becomes "SRTP_PCMU". Names must also differ from each other.
      return std::string(info.param.srtp ? "SRTP_" : "") +
             std::string(info.param.map).substr(0, std::string(info.param.map).find('/'));
    });

}  // namespace
}  // namespace zelvora::testing
