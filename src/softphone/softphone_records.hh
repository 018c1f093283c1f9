// The softphone's result records and their Arabic summaries, built from what the bridge answered.
#pragma once

#include <cstdint>
#include <string>

#include "lib/json.hh"

namespace zelvora::softphone {

Json softphone_status_record(bool started);

struct RegistrationReading {
  std::int64_t line_id = 0;
  bool registered = false;
  int status_code = 0;
  std::string status_text;
};
// SipRegistrationStatus: `registering` and `message` follow from the reading.
Json registration_record(const RegistrationReading& r);
// The answer of a register call: registration under way.
Json registration_started_record(std::int64_t line_id);

struct CallReading {
  std::int64_t line_id = 0;
  int call_id = -1;
  bool active = false;
  bool connected = false;
  int state_code = -1;
  std::string state_text;
  int last_status_code = 0;
  std::string last_status_text;
  bool media_active = false;
  int duration_seconds = 0;
};
Json call_status_record(const CallReading& r);

Json make_call_record(std::int64_t line_id, int call_id, const std::string& destination);

Json incoming_call_event(std::int64_t line_id, int call_id, const std::string& caller_number,
                         const std::string& line_number);
Json call_ended_event(std::int64_t line_id, int call_id, int status_code,
                      const std::string& status_text);

}  // namespace zelvora::softphone
