/*
 * Holds the fixed tables of lines and calls together with the lookups, resets and text helpers
 * that work on them. A slot belongs to a line or call while in_use is set; lookups scan the table
 * in order and answer null when nothing matches. The pointers they return lead into the tables
 * themselves, so a slot that is cleared and reused shows its new content through an old pointer.
 * The functions take no lock and rely on being called from the SIP thread, or while that thread
 * does not run.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sip_bridge/bridge_internal.hh"

namespace zelvora::sip {

std::atomic<int> sip_engine_started{0};
int sip_transport_id = -1;
SipLineSlot sip_line_slots[SIP_MAX_LINES];
SipCallSlot sip_call_slots[SIP_MAX_CALLS];
std::atomic<SipIncomingCallCallback> incoming_call_callback{nullptr};
std::atomic<SipCallEndedCallback> call_ended_callback{nullptr};

namespace {
// The tables start in their reset form.
const bool tables_reset_at_load = [] {
  // Static storage starts as zeros, which would leave the ids at 0 instead of the -1 that means
  // "none". The tables are defined above in the same file, so they exist by the time this runs.
  reset_sip_line_slots();
  reset_sip_call_slots();
  return true;
}();
}  // namespace

void clear_line_slot(SipLineSlot& slot) {
  slot = SipLineSlot{};
  slot.acc_id = -1;
}

void clear_call_slot(SipCallSlot& slot) {
  slot = SipCallSlot{};
  slot.call_id = -1;
  slot.state = -1;
}

void reset_sip_line_slots() {
  for (SipLineSlot& slot : sip_line_slots) clear_line_slot(slot);
}

void reset_sip_call_slots() {
  for (SipCallSlot& slot : sip_call_slots) clear_call_slot(slot);
}

// The body does nothing; only the status of reaching the thread matters.
int ensure_sip_thread_registered() {
  return run_on_sip_thread([]() -> Status { return kSuccess; });
}

// With a buffer of 5 bytes, "Registered" becomes "Regi" plus the NUL.
void copy_text(char* out, std::size_t out_len, std::string_view text) {
  if (!out || out_len == 0) return;
  const std::size_t n = std::min(text.size(), out_len - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

void clear_text(char* out, std::size_t out_len) {
  if (out && out_len > 0) out[0] = '\0';
}

// The status comes back even when there is no buffer, so callers can report and return in one
// statement. The stack's text is cut to 79 characters first.
int format_sip_error(int status, const char* context, char* message, std::size_t message_len) {
  char reason[80];
  copy_text(reason, sizeof reason, stack_error_text(status));
  if (message && message_len > 0)
    std::snprintf(message, message_len, "%s: %s (%d)", context, reason, status);
  return status;
}

int bridge_error(int code, const char* text, char* message, std::size_t message_len) {
  copy_text(message, message_len, text);
  return code;
}

SipLineSlot* line_slot_of(int64_t line_id) {
  for (SipLineSlot& slot : sip_line_slots)
    if (slot.in_use && slot.line_id == line_id) return &slot;
  return nullptr;
}

SipLineSlot* line_slot_of_account(int acc_id) {
  // Testing in_use keeps a search for id -1 from matching a cleared slot.
  for (SipLineSlot& slot : sip_line_slots)
    if (slot.in_use && slot.acc_id == acc_id) return &slot;
  return nullptr;
}

SipLineSlot* free_line_slot() {
  for (SipLineSlot& slot : sip_line_slots)
    if (!slot.in_use) return &slot;
  return nullptr;
}

SipCallSlot* call_slot_of(int64_t line_id) {
  for (SipCallSlot& slot : sip_call_slots)
    if (slot.in_use && slot.line_id == line_id) return &slot;
  return nullptr;
}

SipCallSlot* call_slot_of_call(int call_id) {
  for (SipCallSlot& slot : sip_call_slots)
    if (slot.in_use && slot.call_id == call_id) return &slot;
  return nullptr;
}

SipCallSlot* free_call_slot() {
  for (SipCallSlot& slot : sip_call_slots)
    if (!slot.in_use) return &slot;
  return nullptr;
}

// The slot's own marks are tested first, so the stack is asked only about a call that has an id
// and has not ended.
bool call_is_live(const SipCallSlot& slot) {
  return !slot.ended && slot.call_id != -1 && call_is_active(slot.call_id);
}

// Refreshes the state fields only; in_use, line_id and call_id stay as they are. A ringing call is
// active but not connected; a disconnected one is ended and neither of the two.
void copy_sip_call_info(SipCallSlot& slot, const CallInfo& info) {
  slot.state = info.state;
  copy_text(slot.state_text, sizeof slot.state_text, info.state_text);
  slot.last_status = info.last_status;
  copy_text(slot.last_status_text, sizeof slot.last_status_text, info.last_status_text);
  slot.connected = info.state == SIP_INV_STATE_CONFIRMED;
  slot.ended = info.state == SIP_INV_STATE_DISCONNECTED;
  slot.active = info.state != SIP_INV_STATE_DISCONNECTED;
  slot.media_active = info.media_status == MediaStatus::active;
  slot.duration_seconds = info.connect_duration_s;
}

}  // namespace zelvora::sip

// The store is atomic, so the callback may be set from any thread, before or after the engine
// starts.
extern "C" void sip_set_incoming_call_callback(SipIncomingCallCallback callback) {
  zelvora::sip::incoming_call_callback.store(callback);
}

extern "C" void sip_set_call_ended_callback(SipCallEndedCallback callback) {
  zelvora::sip::call_ended_callback.store(callback);
}
