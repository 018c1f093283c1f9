// Pure text work of the stack: log redaction, SDP, crypto lines, invite-state mapping.
#include <gtest/gtest.h>

#include "sip_bridge/sdp_text.hh"
#include "sip_bridge/sip_stack.hh"
#include "sip_bridge/stack_log.hh"

namespace zelvora::sip {
namespace {

// Runs the stack's text functions on literal strings, with no socket, engine or shared state, so
// each test stands alone. Redaction keeps the header name as written, whatever its case or a space
// before the colon, and drops the value together with its folded continuation line. The SDP tests
// go both ways, building an offer and reading a crypto line, and the last test walks the table of
// call states.
TEST(StackLog, RedactsCredentialHeadersInAnyCase) {
  const std::string dumped =
      "REGISTER sip:127.0.0.1 SIP/2.0\r\n"
      "authorization: Digest username=\"alice\", response=\"5f2c\"\r\n"
      "Proxy-Authorization : Digest nonce=\"1\",\r\n"
      "\tresponse=\"9a9a\"\r\n"
      "Contact: <sip:alice@127.0.0.1>\r\n";
  const std::string safe = redact_credentials(dumped);
  EXPECT_EQ(safe,
            "REGISTER sip:127.0.0.1 SIP/2.0\r\n"
            "authorization: <redacted>\r\n"
            "Proxy-Authorization : <redacted>\r\n"
            "Contact: <sip:alice@127.0.0.1>\r\n");
  // A server's challenge carries no credentials, so it comes back unchanged, here with a bare
  // newline as its line end.
  EXPECT_EQ(redact_credentials("WWW-Authenticate: Digest realm=\"x\"\n"),
            "WWW-Authenticate: Digest realm=\"x\"\n");
}

TEST(Sdp, OffersEveryCodecAndSrtpOnlyWithAKey) {
  const std::string plain = audio_sdp("127.0.0.1", 4000, std::nullopt);
  // Types 96 and 97 are dynamic, so they mean nothing to the peer without an rtpmap line such as
  // the one checked next.
  EXPECT_NE(plain.find("m=audio 4000 RTP/AVP 0 8 9 3 96 97\r\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("a=rtpmap:96 speex/8000\r\n"), std::string::npos);
  EXPECT_EQ(plain.find("a=crypto"), std::string::npos);
  const SrtpKey key{2, "WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz"};
  const std::string secure = audio_sdp("127.0.0.1", 4000, key);
  EXPECT_NE(secure.find("RTP/SAVP"), std::string::npos);
  // The tag comes from the key passed in, here 2, and the line ends right after the key.
  EXPECT_NE(secure.find("a=crypto:2 AES_CM_128_HMAC_SHA1_80 inline:" + key.inline_key + "\r\n"),
            std::string::npos);
}

TEST(Sdp, ReadsOnlyTheSuiteWeSpeak) {
  const auto key = parse_crypto("1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz|2^20|1:32");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->tag, 1);
  // Lifetime and MKI are cut at the first bar: "|2^20|1:32" is no part of the key.
  EXPECT_EQ(key->inline_key, "WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz");
  EXPECT_FALSE(parse_crypto("1 AES_CM_128_HMAC_SHA1_32 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz"));
  EXPECT_FALSE(parse_crypto("x AES_CM_128_HMAC_SHA1_80 inline:short"));
}

TEST(InviteStates, MapTheAgentsCallStates) {
  // init, authenticating, calling, proceeding, completing, received, early, completed, ready,
  // terminating, terminated
  const int expected[] = {0, 1, 1, 3, 4, 2, 3, 4, 5, -1, 6};
  // The index is the agent's state number. Several may share a result, as 3 and 6 both give 3,
  // while 9 has no counterpart and gives -1.
  for (int ua = 0; ua < 11; ++ua) EXPECT_EQ(invite_state_of(ua), expected[ua]) << ua;
  EXPECT_STREQ(invite_state_name(6), "DISCONNECTED");
  EXPECT_STREQ(invite_state_name(5), "CONFIRMED");
}

}  // namespace
}  // namespace zelvora::sip
