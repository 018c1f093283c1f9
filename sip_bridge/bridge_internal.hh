// The bridge's own state and helpers, shared by its engine, line and call files.
//
// Threads: the tables are read and written only on the SIP thread (every API body is handed to
// it, and the stack handlers run there), and by start/stop while no SIP thread exists.
// sip_engine_started is atomic so any thread may ask whether the engine runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sip_bridge/sip_bridge.h"
#include "sip_bridge/sip_stack.hh"

namespace zelvora::sip {

extern std::atomic<int> sip_engine_started;
extern int sip_transport_id;
extern SipLineSlot sip_line_slots[SIP_MAX_LINES];
extern SipCallSlot sip_call_slots[SIP_MAX_CALLS];
extern std::atomic<SipIncomingCallCallback> incoming_call_callback;
extern std::atomic<SipCallEndedCallback> call_ended_callback;

void reset_sip_line_slots();
void reset_sip_call_slots();
void clear_line_slot(SipLineSlot& slot);
void clear_call_slot(SipCallSlot& slot);

// 0 when the calling thread can reach the SIP thread, else the stack's status.
int ensure_sip_thread_registered();
inline constexpr const char* kThreadContext = "Unable to reach the SIP thread from the calling thread";

// Writes "context: stack text (status)" into the buffer and answers the status.
int format_sip_error(int status, const char* context, char* message, std::size_t message_len);
// Writes one of the bridge's own texts and answers its code.
int bridge_error(int code, const char* text, char* message, std::size_t message_len);
// Copies text into a fixed buffer, cut to fit and NUL-terminated; nothing when absent.
void copy_text(char* out, std::size_t out_len, std::string_view text);
void clear_text(char* out, std::size_t out_len);

SipLineSlot* line_slot_of(int64_t line_id);
SipLineSlot* line_slot_of_account(int acc_id);
SipLineSlot* free_line_slot();
SipCallSlot* call_slot_of(int64_t line_id);
SipCallSlot* call_slot_of_call(int call_id);
SipCallSlot* free_call_slot();

// A call slot whose call may still be live in the stack.
bool call_is_live(const SipCallSlot& slot);
void copy_sip_call_info(SipCallSlot& slot, const CallInfo& info);

// Hands `body` to the SIP thread; a thread that cannot be reached is reported like pjlib's
// failed thread registration.
template <class Body>
int on_sip_thread(Body body, char* message, std::size_t message_len) {
  int result = 0;
  const Status s = run_on_sip_thread([&]() -> Status {
    result = body();
    return kSuccess;
  });
  if (s != kSuccess) return format_sip_error(s, kThreadContext, message, message_len);
  return result;
}

// The three handlers installed into the stack.
void on_sip_incoming_call(int acc_id, int call_id);
void on_sip_call_state(int call_id);
void on_sip_call_media_state(int call_id);

}  // namespace zelvora::sip
