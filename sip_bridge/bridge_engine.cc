// Engine start, stop and the started test.
//
// Threads: start and stop are called one at a time by the shell (under its engine lock); they
// create and join the SIP thread, and touch the tables only while it does not run.
#include <exception>

#include "sip_bridge/bridge_internal.hh"

namespace zelvora::sip {
namespace {

int start_engine(char* message, std::size_t message_len) {
  clear_text(message, message_len);
  if (sip_engine_started.load() == 1) return 0;
  reset_sip_line_slots();
  reset_sip_call_slots();
  if (const Status s = stack_create(); s != kSuccess)
    return format_sip_error(s, "pjsua_create failed", message, message_len);
  StackHandlers handlers;
  handlers.on_incoming_call = on_sip_incoming_call;
  handlers.on_call_state = on_sip_call_state;
  handlers.on_call_media_state = on_sip_call_media_state;
  if (const Status s = stack_init(handlers); s != kSuccess) {
    format_sip_error(s, "pjsua_init failed", message, message_len);
    stack_destroy();
    return s;
  }
  if (const Status s = stack_transport_create(); s != kSuccess) {
    format_sip_error(s, "UDP transport creation failed", message, message_len);
    stack_destroy();
    sip_transport_id = -1;
    return s;
  }
  sip_transport_id = 0;
  if (const Status s = stack_start(); s != kSuccess) {
    format_sip_error(s, "pjsua_start failed", message, message_len);
    stack_destroy();
    sip_transport_id = -1;
    return s;
  }
  sip_engine_started.store(1);
  return 0;
}

int stop_engine() {
  if (sip_engine_started.load() != 1) return 0;
  if (const int s = ensure_sip_thread_registered(); s != 0) return s;
  stack_hangup_all();
  stack_destroy();
  sip_transport_id = -1;
  sip_engine_started.store(0);
  reset_sip_line_slots();
  reset_sip_call_slots();
  return 0;
}

}  // namespace
}  // namespace zelvora::sip

using namespace zelvora::sip;

extern "C" int sip_engine_start(char* message, size_t message_len) {
  try {
    return start_engine(message, message_len);
  } catch (...) {
    return format_sip_error(kErrInternal, "pjsua_create failed", message, message_len);
  }
}

extern "C" int sip_engine_stop(void) {
  try {
    return stop_engine();
  } catch (...) {
    return kErrInternal;
  }
}

extern "C" int sip_engine_is_started(void) { return sip_engine_started.load() == 1 ? 1 : 0; }
