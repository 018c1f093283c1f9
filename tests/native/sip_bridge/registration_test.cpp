// Digest registration against a real sipp registrar on loopback.
#include <gtest/gtest.h>

#include "bridge_fixture.hh"

namespace zelvora::testing {
namespace {

class Registration : public StartedEngine {
 protected:
  void SetUp() override {
    StartedEngine::SetUp();
    pbx_port = free_udp_port();
    // May change pbx_port if that port was taken, so tests add their line only after SetUp.
    pbx = pbx_peer(pbx_port);
  }
  int pbx_port = 0;
  std::unique_ptr<SippPeer> pbx;
};

TEST_F(Registration, DigestChallengeAnsweredToOk) {
  ASSERT_EQ(add_line(4, "alice", "s3cret-pw", "127.0.0.1", pbx_port), 0);
  // Adding the line returns before the registrar has answered, so the result has to be waited for.
  ASSERT_TRUE(eventually([] { return registration(4).registered == 1; }));
  const Reg r = registration(4);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(r.text, "OK");
}

TEST_F(Registration, WrongPasswordIsRefusedWith403) {
  ASSERT_EQ(add_line(4, "alice", "wrong", "127.0.0.1", pbx_port), 0);
  // Waiting for registered == 1 would run into the time limit here, so the wait is for a final
  // answer, 200 or above.
  ASSERT_TRUE(eventually([] { return registration(4).code >= 200; }));
  const Reg r = registration(4);
  EXPECT_EQ(r.registered, 0);
  EXPECT_EQ(r.code, 403);
  EXPECT_EQ(r.text, "Forbidden");
}

}  // namespace
}  // namespace zelvora::testing
