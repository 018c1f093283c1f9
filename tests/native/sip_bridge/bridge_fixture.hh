// A started engine on a loopback SIP port chosen at run time, test audio, and a record of the
// two shell callbacks.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "sip_bridge/sip_bridge.h"
#include "sipp_peer.hh"

namespace zelvora::testing {

// An "incoming" event keeps status 0, and an "ended" event keeps local empty.
struct BridgeEvent {
  std::string kind;  // "incoming" or "ended"
  int64_t line_id;
  int call_id;
  int status;
  std::string text;   // ended: status text; incoming: remote info
  std::string local;  // incoming: local info
};

struct EventLog {
  std::mutex m;
  std::vector<BridgeEvent> events;
  // Returns a copy, so a test can walk the events while callbacks add more. The mutex is not
  // recursive: do not call this or count() while holding m.
  std::vector<BridgeEvent> snapshot() {
    std::lock_guard lock(m);
    return events;
  }
  std::size_t count(const std::string& kind) {
    std::size_t n = 0;
    for (const BridgeEvent& e : snapshot()) n += e.kind == kind;
    return n;
  }
};

// The callbacks carry no user pointer, so they find the record through this one object, which
// lives across all tests of the process.
inline EventLog& event_log() {
  static EventLog log;
  return log;
}

inline void record_incoming(int64_t line, int call, const char* remote, const char* local) {
  std::lock_guard lock(event_log().m);
  // Null text becomes an empty string, since a std::string must not be built from a null pointer.
  event_log().events.push_back({"incoming", line, call, 0, remote ? remote : "", local ? local : ""});
}

inline void record_ended(int64_t line, int call, int status, const char* text) {
  std::lock_guard lock(event_log().m);
  event_log().events.push_back({"ended", line, call, status, text ? text : "", ""});
}

// The start values are ones the bridge does not report for an idle line (call id and state are -1
// there, not -2), so a field left unwritten shows up.
struct CallView {
  int call_id = -2, active = -1, connected = -1, state = -2, last_status = -1, media = -1,
      duration = -1;
  char state_text[128] = "";
  char last_text[256] = "";
  int rc = 0;
};

inline CallView call_view(int64_t line) {
  CallView v;
  char message[1024];
  v.rc = sip_call_status(line, &v.call_id, &v.active, &v.connected, &v.state, v.state_text,
                         sizeof v.state_text, &v.last_status, v.last_text, sizeof v.last_text,
                         &v.media, &v.duration, message, sizeof message);
  return v;
}

struct Reg {
  int rc = 0, registered = -1, code = -1;
  std::string text;
};

inline Reg registration(int64_t line) {
  Reg r;
  char text[256], message[1024];
  r.rc = sip_registration_status(line, &r.registered, &r.code, text, sizeof text, message,
                                 sizeof message);
  r.text = text;
  return r;
}

class StartedEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    sip_port = free_udp_port();
    setenv("ZELVORA_SIP_BIND", ("127.0.0.1:" + std::to_string(sip_port)).c_str(), 1);
    setenv("ZELVORA_AUDIO", "test", 1);
    {
      // Events of an earlier test would upset the counts. The inner block releases the lock before
      // the engine starts, because the callbacks take it too.
      std::lock_guard lock(event_log().m);
      event_log().events.clear();
    }
    sip_set_incoming_call_callback(record_incoming);
    sip_set_call_ended_callback(record_ended);
    char message[1024];
    ASSERT_EQ(sip_engine_start(message, sizeof message), 0) << message;
  }
  // Stopping a stopped engine also returns 0, so a test may stop it itself.
  void TearDown() override { EXPECT_EQ(sip_engine_stop(), 0); }

  // Adds a line account; returns the bridge's code.
  int add_line(int64_t line, const char* user, const char* password, const char* host, int port) {
    char message[1024];
    return sip_register_line(line, user, password, host, static_cast<unsigned>(port), message,
                             sizeof message);
  }

  int sip_port = 0;
};

}  // namespace zelvora::testing
