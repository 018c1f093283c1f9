// The engine's call notifications to the page: the set-once application handle they are emitted
// through, and the two callbacks the bridge calls.
//
// Threads: the handle is stored by a command thread before the engine can run; the callbacks
// run on the SIP thread and emit directly.
#pragma once

#include "lib/app_handle.hh"

namespace zelvora::softphone {

inline constexpr const char* kIncomingCallEvent = "softphone://incoming-call";
inline constexpr const char* kCallEndedEvent = "softphone://call-ended";

// SOFTPHONE_APP_HANDLE: the first call stores `app`; later calls leave the slot as it is.
void keep_app_handle(const AppHandle& app);

// Installs both callbacks into the bridge.
void install_engine_callbacks();

}  // namespace zelvora::softphone
