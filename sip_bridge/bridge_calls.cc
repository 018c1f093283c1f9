// Calls: make, answer, reject, hang up, status, and the three stack handlers.
//
// Threads: each API body runs on the SIP thread (run_on_sip_thread); the handlers are called by
// the stack on that same thread, so the two never touch the call table at once. The shell
// callbacks are called there too.
#include <cstring>
#include <string>

#include "sip_bridge/bridge_internal.hh"

namespace zelvora::sip {
namespace {

// Turns what the user dialled into a full SIP address. With host "pbx", "100" becomes
// "sip:100@pbx", "100@other" becomes "sip:100@other", and text that already starts with "sip:" or
// "sips:" is returned unchanged. The prefix test is case-sensitive and comes first, since a full
// address usually holds an "@" as well.
std::string target_uri(const char* destination, const char* host) {
  if (std::strncmp(destination, "sip:", 4) == 0 || std::strncmp(destination, "sips:", 5) == 0)
    return destination;
  // An "@" means the destination names its own host, so the line's host must not be appended.
  if (std::strchr(destination, '@')) return std::string("sip:") + destination;
  return std::string("sip:") + destination + "@" + host;
}

// Checks the line, then its previous call, then for a free slot, and only then places the call.
// The table entry is written after the stack accepts, so a refused call leaves no half-filled
// slot.
int make_call(int64_t line_id, const char* destination, int* call_id, char* message,
              std::size_t message_len) {
  // The -1 test precedes acc_is_valid(), so the stack is not asked about an account that was never
  // set.
  const SipLineSlot* line = line_slot_of(line_id);
  if (!line || line->acc_id == -1 || !acc_is_valid(line->acc_id))
    return bridge_error(SIP_ERR_CALL_NOT_REGISTERED, "SIP account is not registered in the engine",
                        message, message_len);
  // A finished call keeps its slot so that its last state can still be read; the line's next call
  // clears it. A live one blocks the new call.
  if (SipCallSlot* old = call_slot_of(line_id)) {
    if (call_is_live(*old))
      return bridge_error(SIP_ERR_CALL_LINE_BUSY, "This line already has an active call", message,
                          message_len);
    clear_call_slot(*old);
  }
  // Found before dialling, so a full table is reported without a call having been started that
  // nothing tracks.
  SipCallSlot* slot = free_call_slot();
  if (!slot)
    return bridge_error(SIP_ERR_CALL_FULL, "Maximum call slots reached", message, message_len);
  int new_call = -1;
  const Status s = call_make_call(line->acc_id, target_uri(destination, line->host), &new_call);
  if (s != kSuccess) return format_sip_error(s, "Unable to make SIP call", message, message_len);
  clear_call_slot(*slot);
  slot->in_use = 1;
  slot->line_id = line_id;
  slot->call_id = new_call;
  slot->active = 1;
  CallInfo info;
  // The slot carries no call id while call_make_call() runs, so a state handler invoked during it
  // would find no slot and return. Reading the state now fills that gap. A failure here is ignored
  // because the call is already placed.
  if (call_get_info(new_call, &info) == kSuccess) copy_sip_call_info(*slot, info);
  if (call_id) *call_id = new_call;
  return 0;
}

// The line's call when it may still be answered, rejected or hung up.
SipCallSlot* open_call(int64_t line_id) {
  // An ended call can still occupy its slot, so finding the slot is not enough; null covers no
  // slot, no call id and an ended call alike.
  SipCallSlot* slot = call_slot_of(line_id);
  return slot && slot->call_id != -1 && !slot->ended ? slot : nullptr;
}

// Having no open call is an error here, whereas rejecting or hanging up treats it as already done.
int answer_call(int64_t line_id, char* message, std::size_t message_len) {
  SipCallSlot* slot = open_call(line_id);
  if (!slot)
    return bridge_error(SIP_ERR_ANSWER_NOT_FOUND, "Incoming call was not found", message, message_len);
  // 200 is SIP's OK, which accepts the call. The slot is not touched here; on_sip_call_state()
  // copies the new state when the stack reports it.
  if (const Status s = call_answer(slot->call_id, 200); s != kSuccess)
    return format_sip_error(s, "Unable to answer SIP call", message, message_len);
  return 0;
}

int reject_call(int64_t line_id, char* message, std::size_t message_len) {
  SipCallSlot* slot = open_call(line_id);
  if (!slot) return 0;
  // 603 is SIP's Decline, distinct from the 486 Busy Here that on_sip_incoming_call() sends for an
  // occupied line.
  if (const Status s = call_answer(slot->call_id, 603); s != kSuccess)
    return format_sip_error(s, "Unable to reject SIP call", message, message_len);
  return 0;
}

// Succeeds when there is nothing to end, so it can be repeated. The slot stays in place for
// on_sip_call_state() to record the end and notify the shell.
int hangup_call(int64_t line_id, char* message, std::size_t message_len) {
  SipCallSlot* slot = open_call(line_id);
  if (!slot) return 0;
  if (const Status s = call_hangup(slot->call_id, 0); s != kSuccess)
    return format_sip_error(s, "Unable to hangup SIP call", message, message_len);
  return 0;
}

// Bundles the caller's output pointers for the trip to the SIP thread. It owns none of them, and
// the integer ones may be null.
struct CallOuts {
  int* call_id;
  int* active;
  int* connected;
  int* state;
  char* state_text;
  std::size_t state_text_len;
  int* last_status;
  char* last_status_text;
  std::size_t last_status_text_len;
  int* media_active;
  int* duration_seconds;
};

void set(int* out, int value) {
  if (out) *out = value;
}

// Writes the answer for a line without a call: id -1, state -1, "IDLE" and zeros. It runs before
// any check can fail, so error returns leave these values too.
void reset_outs(const CallOuts& o) {
  set(o.call_id, -1);
  set(o.active, 0);
  set(o.connected, 0);
  set(o.state, -1);
  copy_text(o.state_text, o.state_text_len, "IDLE");
  set(o.last_status, 0);
  clear_text(o.last_status_text, o.last_status_text_len);
  set(o.media_active, 0);
  set(o.duration_seconds, 0);
}

// With no slot it returns success and leaves the values from reset_outs() standing.
int call_status(int64_t line_id, const CallOuts& o) {
  SipCallSlot* slot = call_slot_of(line_id);
  if (!slot) return 0;
  // An ended call is reported from its last copy instead of asking the stack again. If the query
  // fails for an open call, the earlier copy is reported as well.
  if (!slot->ended && slot->call_id != -1) {
    CallInfo info;
    if (call_get_info(slot->call_id, &info) == kSuccess) copy_sip_call_info(*slot, info);
  }
  set(o.call_id, slot->call_id);
  set(o.active, slot->active);
  set(o.connected, slot->connected);
  set(o.state, slot->state);
  // Before any state text has been copied, the ended flag picks the wording.
  if (slot->state_text[0]) copy_text(o.state_text, o.state_text_len, slot->state_text);
  else copy_text(o.state_text, o.state_text_len, slot->ended ? "DISCONNECTED" : "CALLING");
  set(o.last_status, slot->last_status);
  copy_text(o.last_status_text, o.last_status_text_len, slot->last_status_text);
  set(o.media_active, slot->media_active);
  set(o.duration_seconds, slot->duration_seconds);
  return 0;
}

}  // namespace

// Either refuses the call with a final status or gives it a slot, and only then rings and tells
// the shell. 404 means no line belongs to the account; 486 means the line is busy or the table is
// full.
void on_sip_incoming_call(int acc_id, int call_id) {
  const SipLineSlot* line = line_slot_of_account(acc_id);
  if (!line) {
    call_answer(call_id, 404);
    return;
  }
  if (SipCallSlot* old = call_slot_of(line->line_id)) {
    if (call_is_live(*old)) {
      call_answer(call_id, 486);
      return;
    }
    clear_call_slot(*old);
  }
  SipCallSlot* slot = free_call_slot();
  if (!slot) {
    call_answer(call_id, 486);
    return;
  }
  *slot = SipCallSlot{};
  slot->in_use = 1;
  slot->line_id = line->line_id;
  slot->call_id = call_id;
  slot->active = 1;
  // Both start empty so the callback gets valid strings even when call_get_info() fails. They live
  // on this stack frame, so the callback must copy what it wants to keep.
  char remote[512] = "";
  char local[512] = "";
  CallInfo info;
  if (call_get_info(call_id, &info) == kSuccess) {
    copy_sip_call_info(*slot, info);
    copy_text(remote, sizeof remote, info.remote_info);
    copy_text(local, sizeof local, info.local_info);
  }
  call_answer(call_id, 180);
  // The atomic pointer is loaded once, so the null test and the call use the same value even if
  // another thread changes it.
  if (SipIncomingCallCallback cb = incoming_call_callback.load()) cb(slot->line_id, call_id, remote, local);
}

void on_sip_call_state(int call_id) {
  // Calls refused in on_sip_incoming_call() got no slot, so their end is not reported to the
  // shell.
  SipCallSlot* slot = call_slot_of_call(call_id);
  if (!slot) return;
  CallInfo info;
  if (call_get_info(call_id, &info) != kSuccess) return;
  // Copied before the callback, so the slot already shows the final state when the shell hears of
  // the end.
  copy_sip_call_info(*slot, info);
  if (info.state != SIP_INV_STATE_DISCONNECTED) return;
  char text[256];
  copy_text(text, sizeof text, info.last_status_text);
  if (SipCallEndedCallback cb = call_ended_callback.load())
    cb(slot->line_id, call_id, info.last_status, text);
}

void on_sip_call_media_state(int call_id) {
  CallInfo info;
  if (call_get_info(call_id, &info) != kSuccess) return;
  if (SipCallSlot* slot = call_slot_of_call(call_id)) copy_sip_call_info(*slot, info);
  // The call's pipeline already joins the sound device both ways; nothing to connect here.
}

}  // namespace zelvora::sip

using namespace zelvora::sip;

// Outputs are reset first, so each error return leaves them defined. The lambda captures the
// arguments by reference, so they must stay valid until on_sip_thread() returns. Exceptions are
// turned into an error code because they must not cross the C boundary.
extern "C" int sip_make_call(int64_t line_id, const char* destination, int* call_id,
                             char* message, size_t message_len) {
  clear_text(message, message_len);
  if (call_id) *call_id = -1;
  try {
    if (sip_engine_started.load() != 1)
      return bridge_error(SIP_ERR_CALL_NOT_STARTED, "SIP engine is not started", message, message_len);
    // target_uri() passes the destination to strncmp(), which must not receive null.
    if (!destination || !*destination)
      return bridge_error(SIP_ERR_CALL_DESTINATION, "Destination is required", message, message_len);
    return on_sip_thread([&] { return make_call(line_id, destination, call_id, message, message_len); },
                         message, message_len);
  } catch (...) {
    return format_sip_error(kErrInternal, "Unable to make SIP call", message, message_len);
  }
}

extern "C" int sip_answer_call(int64_t line_id, char* message, size_t message_len) {
  clear_text(message, message_len);
  try {
    if (sip_engine_started.load() != 1)
      return bridge_error(SIP_ERR_ANSWER_NOT_STARTED, "SIP engine is not started", message, message_len);
    return on_sip_thread([&] { return answer_call(line_id, message, message_len); }, message,
                         message_len);
  } catch (...) {
    return format_sip_error(kErrInternal, "Unable to answer SIP call", message, message_len);
  }
}

extern "C" int sip_reject_call(int64_t line_id, char* message, size_t message_len) {
  clear_text(message, message_len);
  try {
    // With the engine stopped there is no call to reject, so this counts as success; answering in
    // the same situation is an error.
    if (sip_engine_started.load() != 1) return 0;
    return on_sip_thread([&] { return reject_call(line_id, message, message_len); }, message,
                         message_len);
  } catch (...) {
    return format_sip_error(kErrInternal, "Unable to reject SIP call", message, message_len);
  }
}

extern "C" int sip_hangup_call(int64_t line_id, char* message, size_t message_len) {
  clear_text(message, message_len);
  try {
    if (sip_engine_started.load() != 1) return 0;
    return on_sip_thread([&] { return hangup_call(line_id, message, message_len); }, message,
                         message_len);
  } catch (...) {
    return format_sip_error(kErrInternal, "Unable to hangup SIP call", message, message_len);
  }
}

extern "C" int sip_call_status(int64_t line_id, int* call_id, int* active, int* connected,
                               int* state, char* state_text, size_t state_text_len,
                               int* last_status, char* last_status_text,
                               size_t last_status_text_len, int* media_active,
                               int* duration_seconds, char* message, size_t message_len) {
  clear_text(message, message_len);
  const CallOuts outs{call_id,     active,           connected,
                      state,       state_text,       state_text_len,
                      last_status, last_status_text, last_status_text_len,
                      media_active, duration_seconds};
  // Done ahead of the engine check, so a stopped engine yields an error code together with the
  // "IDLE" values.
  reset_outs(outs);
  try {
    if (sip_engine_started.load() != 1)
      return bridge_error(SIP_ERR_CALL_STATUS_NOT_STARTED, "SIP engine is not started", message,
                          message_len);
    return on_sip_thread([&] { return call_status(line_id, outs); }, message, message_len);
  } catch (...) {
    return format_sip_error(kErrInternal, "Unable to get SIP call status", message, message_len);
  }
}
