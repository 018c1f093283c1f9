/*
 * Carries incoming-call and call-ended notices from the SIP bridge to the page. A bridge callback
 * hands emit_safely a builder, which turns the C strings into a JSON event and emits it through
 * the stored application handle. Until keep_app_handle has run, events are dropped silently.
 */
#include "softphone/softphone_events.hh"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "sip_bridge/sip_bridge.h"
#include "softphone/softphone_records.hh"
#include "softphone/softphone_text.hh"

namespace zelvora::softphone {
namespace {

// `once` settles which writer fills the slot; `set` tells readers, which never touch `once`, that
// `handle` is complete.
struct HandleSlot {
  std::once_flag once;
  std::optional<AppHandle> handle;
  std::atomic<bool> set{false};
};

HandleSlot& softphone_app_handle() {
  static HandleSlot slot;
  return slot;
}

const AppHandle* stored_handle() {
  HandleSlot& slot = softphone_app_handle();
  return slot.set.load(std::memory_order_acquire) ? &*slot.handle : nullptr;
}

// A failure here drops the event: nothing may unwind into the bridge or end the process.
template <class Build>
void emit_safely(const char* event, Build build) noexcept {
  try {
    const AppHandle* app = stored_handle();
    if (!app || !app->emit) return;
    // The event is built inside the try, so a failure while decoding text or building JSON is
    // caught too.
    app->emit(event, build());
  } catch (...) {
    std::fputs("zelvora softphone: an engine event was dropped\n", stderr);
  }
}

void on_engine_incoming_call(int64_t line_id, int call_id, const char* remote_info,
                             const char* local_info) {
  emit_safely(kIncomingCallEvent, [&] {
    return incoming_call_event(line_id, call_id, buffer_text(remote_info), buffer_text(local_info));
  });
}

void on_engine_call_ended(int64_t line_id, int call_id, int last_status,
                          const char* last_status_text) {
  emit_safely(kCallEndedEvent, [&] {
    return call_ended_event(line_id, call_id, last_status, buffer_text(last_status_text));
  });
}

}  // namespace

void keep_app_handle(const AppHandle& app) {
  HandleSlot& slot = softphone_app_handle();
  std::call_once(slot.once, [&] {
    // Fill first, publish second: the release store pairs with the acquire load in stored_handle,
    // so a reader that sees true also sees the whole handle.
    slot.handle.emplace(app);
    slot.set.store(true, std::memory_order_release);
  });
}

void install_engine_callbacks() {
  sip_set_incoming_call_callback(on_engine_incoming_call);
  sip_set_call_ended_callback(on_engine_call_ended);
}

}  // namespace zelvora::softphone
