/*
 * Turns plain readings of registrations and calls into the JSON records and events the page
 * receives. The two status records also carry an Arabic summary picked by an ordered chain of
 * checks, where the first match wins. Nothing is stored between calls, so a record depends only on
 * its arguments.
 */
#include "softphone/softphone_records.hh"

namespace zelvora::softphone {
namespace {

const char* const kRegistering = "جاري تسجيل حساب SIP...";

// Sets `registering` on every path, whatever the caller put there. Status 403 with text
// "Forbidden" gives "فشل تسجيل SIP: 403 Forbidden"; a registered line without status text gets the
// short message with no code.
std::string registration_message(const RegistrationReading& r, bool& registering) {
  const std::string code = std::to_string(r.status_code);
  registering = false;
  if (r.registered)
    return r.status_text.empty() ? "حساب SIP مسجل" : "حساب SIP مسجل: " + code + " " + r.status_text;
  // The stack answers one digest challenge itself and only reports the outcome, so a 401 or
  // 407 that reaches us is the server's final refusal.
  if (r.status_code < 200) {
    // Reached for 0, the default of a reading, and for provisional answers such as 100. From 200
    // up, an unregistered line counts as failed.
    registering = true;
    return kRegistering;
  }
  return r.status_text.empty() ? "فشل تسجيل SIP: " + code
                               : "فشل تسجيل SIP: " + code + " " + r.status_text;
}

// The order matters: a negative id hides all other fields, and `connected` is tested before
// `active`, so a connected call never shows its state text. An ended call with status 486 and text
// "Busy Here" gives "انتهت المكالمة: 486 Busy Here"; a status below 1 is left out.
std::string call_message(const CallReading& r) {
  const std::string code = std::to_string(r.last_status_code);
  if (r.call_id < 0) return "لا توجد مكالمة";
  if (r.connected) return "المكالمة متصلة";
  if (r.active) return r.state_text.empty() ? "جاري الاتصال..." : "حالة المكالمة: " + r.state_text;
  if (r.last_status_code < 1) return "انتهت المكالمة";
  if (!r.last_status_text.empty()) return "انتهت المكالمة: " + code + " " + r.last_status_text;
  return "انتهت المكالمة: " + code;
}

}  // namespace

Json softphone_status_record(bool started) {
  Json j;
  j["initialized"] = started;
  // The engine that really runs: sofia-sip signalling with GStreamer media.
  j["engine"] = "sofia-sip";
  j["sip_connected"] = started;
  j["message"] = started ? "محرك الاتصالات يعمل" : "محرك الاتصالات متوقف";
  return j;
}

Json registration_record(const RegistrationReading& r) {
  bool registering = false;
  // Must run before the record is filled, because it also decides `registering`.
  std::string message = registration_message(r, registering);
  Json j;
  j["line_id"] = r.line_id;
  j["registered"] = r.registered;
  j["registering"] = registering;
  j["status_code"] = r.status_code;
  j["status_text"] = r.status_text;
  j["message"] = std::move(message);
  return j;
}

// Gives the same keys and values as registration_record does for a reading in which only the line
// id is set.
Json registration_started_record(std::int64_t line_id) {
  Json j;
  j["line_id"] = line_id;
  j["registered"] = false;
  j["registering"] = true;
  j["status_code"] = 0;
  j["status_text"] = "";
  j["message"] = kRegistering;
  return j;
}

Json call_status_record(const CallReading& r) {
  Json j;
  j["line_id"] = r.line_id;
  j["call_id"] = r.call_id;
  j["active"] = r.active;
  j["connected"] = r.connected;
  j["state_code"] = r.state_code;
  j["state_text"] = r.state_text;
  j["last_status_code"] = r.last_status_code;
  j["last_status_text"] = r.last_status_text;
  j["media_active"] = r.media_active;
  j["duration_seconds"] = r.duration_seconds;
  j["message"] = call_message(r);
  return j;
}

Json make_call_record(std::int64_t line_id, int call_id, const std::string& destination) {
  Json j;
  j["line_id"] = line_id;
  j["call_id"] = call_id;
  j["destination"] = destination;
  j["message"] = "تم بدء المكالمة";
  return j;
}

Json incoming_call_event(std::int64_t line_id, int call_id, const std::string& caller_number,
                         const std::string& line_number) {
  Json j;
  j["line_id"] = line_id;
  // Both events name the call `pjsua_call_id`, while the call records use `call_id`; a rename here
  // changes what listeners receive.
  j["pjsua_call_id"] = call_id;
  j["caller_number"] = caller_number;
  j["line_number"] = line_number;
  return j;
}

Json call_ended_event(std::int64_t line_id, int call_id, int status_code,
                      const std::string& status_text) {
  Json j;
  j["line_id"] = line_id;
  j["pjsua_call_id"] = call_id;
  j["status_code"] = status_code;
  j["status_text"] = status_text;
  return j;
}

}  // namespace zelvora::softphone
