// The SIP stack under the bridge: one user agent on its own SIP thread, with accounts and calls
// numbered like the bridge expects (small ints, -1 for none). It names no library type.
//
// Threads: create/destroy run on the caller's thread; run_on_sip_thread hands a function to the
// SIP thread and waits for it. Every other function must be called on the SIP thread (inside
// run_on_sip_thread or from a handler), where the three handlers also run.
#pragma once

#include <functional>
#include <string>

namespace zelvora::sip {

// 0 for success; else one of these stack statuses (all positive, none a SIP code).
using Status = int;
inline constexpr Status kSuccess = 0;
enum StackStatus : Status {
  kErrThread = 171001,
  kErrRoot,
  kErrTransport,
  kErrNotRunning,
  kErrInvalidAccount,
  kErrTooManyAccounts,
  kErrInvalidCall,
  kErrTooManyCalls,
  kErrInvalidUri,
  kErrInvalidState,
  kErrMedia,
  kErrInternal,
};

// The stack's English text of a status (at most a short sentence).
std::string stack_error_text(Status status);

struct StackHandlers {
  void (*on_incoming_call)(int acc_id, int call_id) = nullptr;
  void (*on_call_state)(int call_id) = nullptr;
  void (*on_call_media_state)(int call_id) = nullptr;
};

struct AccountConfig {
  std::string id_uri;         // sip:user@host
  std::string registrar_uri;  // sip:host or sip:host:port
  std::string username;
  std::string password;        // given to the stack for digest answers only
  std::string outbound_proxy;  // empty, or a loose-routing proxy URI
};

struct AccountInfo {
  int status = 0;  // last registration status (0 while none arrived)
  std::string status_text;
  bool has_registration = false;
  int expires = 0;
};

enum class MediaStatus { none, active };

struct CallInfo {
  int acc_id = -1;
  int state = 0;
  std::string state_text;
  int last_status = 0;
  std::string last_status_text;
  MediaStatus media_status = MediaStatus::none;
  int connect_duration_s = 0;
  std::string remote_info;
  std::string local_info;
};

// Engine lifecycle, in the order start runs them; destroy undoes whatever exists.
Status stack_create();
Status stack_init(const StackHandlers& handlers);
Status stack_transport_create();
Status stack_start();
void stack_hangup_all();
void stack_destroy();

// Runs `body` on the SIP thread and answers its result; kErrNotRunning when there is no thread.
Status run_on_sip_thread(const std::function<Status()>& body);

Status acc_add(const AccountConfig& config, int* acc_id);
Status acc_del(int acc_id);
bool acc_is_valid(int acc_id);
Status acc_get_info(int acc_id, AccountInfo* info);

Status call_make_call(int acc_id, const std::string& target_uri, int* call_id);
// 180 rings, 200 answers, 3xx-6xx refuse an incoming call.
Status call_answer(int call_id, int code);
// code 0: the stack picks CANCEL, BYE or a refusal for the call's state.
Status call_hangup(int call_id, int code);
bool call_is_active(int call_id);
Status call_get_info(int call_id, CallInfo* info);

// Maps a user agent call state to an invite state; -1 keeps the previous state.
int invite_state_of(int ua_call_state);
const char* invite_state_name(int invite_state);

}  // namespace zelvora::sip
