// Line accounts: register, unregister, registration status.
//
// Threads: each body runs on the SIP thread (run_on_sip_thread), where the handlers run too.
#include <string>

#include "sip_bridge/bridge_config.hh"
#include "sip_bridge/bridge_internal.hh"

namespace zelvora::sip {
namespace {

bool empty_text(const char* s) { return !s || !*s; }

AccountConfig account_config(const char* username, const char* password, const char* host,
                             unsigned port) {
  AccountConfig config;
  config.id_uri = std::string("sip:") + username + "@" + host;
  // 5060 is the default SIP port over UDP, so it is left out of the URI.
  config.registrar_uri = port == 5060 ? std::string("sip:") + host
                                      : std::string("sip:") + host + ":" + std::to_string(port);
  config.username = username;
  config.password = password;
  // The host must match the public domain exactly, letter case included, to be routed through the
  // proxy.
  if (std::string(host) == kPublicServiceDomain)
    config.outbound_proxy = std::string("sip:") + kPublicServiceProxy + ":5060;transport=udp;lr";
  return config;
}

// Replaces whatever account the line already had, then adds the new one. The old account is gone
// before the new one is tried, so a failed add leaves the line with no account. A result of 0
// means the stack took the account; whether the registrar accepted it is read later through
// registration_status.
int register_line(int64_t line_id, const char* username, const char* password, const char* host,
                  unsigned port, char* message, std::size_t message_len) {
  if (SipLineSlot* old = line_slot_of(line_id)) {
    // An id the stack no longer knows is skipped rather than deleted. If the deletion fails, the
    // slot stays as it was, so a later attempt still finds the account.
    if (old->acc_id != -1 && acc_is_valid(old->acc_id))
      if (const Status s = acc_del(old->acc_id); s != kSuccess)
        return format_sip_error(s, "Unable to replace existing SIP account", message, message_len);
    // Freeing the old slot before the search below lets a line register again even when the table
    // is full.
    clear_line_slot(*old);
  }
  SipLineSlot* slot = free_line_slot();
  if (!slot)
    return bridge_error(SIP_ERR_REGISTER_FULL, "Maximum SIP accounts reached", message, message_len);
  AccountConfig config = account_config(username, password, host, port);
  int acc_id = -1;
  const Status s = acc_add(config, &acc_id);
  // Overwrites the password in this local copy with NULs. It stands before the status check so
  // that the failure path does it too.
  config.password.assign(config.password.size(), '\0');
  if (s != kSuccess) return format_sip_error(s, "Unable to add SIP account", message, message_len);
  // The slot is filled only after the add succeeded, so an error above leaves it free.
  clear_line_slot(*slot);
  slot->acc_id = acc_id;
  slot->in_use = 1;
  slot->line_id = line_id;
  copy_text(slot->username, sizeof slot->username, username);
  copy_text(slot->host, sizeof slot->host, host);
  return 0;
}

// Hangs up the line's call, deletes its account, then clears both slots. If the account cannot be
// deleted, both slots are kept and the call can be repeated. An unknown line answers 0, so
// unregistering twice is no error.
int unregister_line(int64_t line_id, char* message, std::size_t message_len) {
  // The pointer refers to a fixed table, so it remains usable after the hangup and the account
  // deletion.
  SipCallSlot* call = call_slot_of(line_id);
  if (call && call_is_live(*call)) call_hangup(call->call_id, 0);
  SipLineSlot* line = line_slot_of(line_id);
  if (!line) return 0;
  if (line->acc_id != -1 && acc_is_valid(line->acc_id))
    if (const Status s = acc_del(line->acc_id); s != kSuccess)
      return format_sip_error(s, "Unable to unregister SIP account", message, message_len);
  clear_line_slot(*line);
  if (call) clear_call_slot(*call);
  return 0;
}

int registration_status(int64_t line_id, int* registered, int* status_code, char* status_text,
                        std::size_t status_text_len, char* message, std::size_t message_len) {
  const SipLineSlot* line = line_slot_of(line_id);
  if (!line)
    return bridge_error(SIP_ERR_STATUS_NOT_LOADED, "SIP account is not loaded in the engine",
                        message, message_len);
  if (line->acc_id == -1 || !acc_is_valid(line->acc_id))
    return bridge_error(SIP_ERR_STATUS_INVALID_ACCOUNT, "Invalid SIP account", message, message_len);
  AccountInfo info;
  if (const Status s = acc_get_info(line->acc_id, &info); s != kSuccess)
    return format_sip_error(s, "Unable to get SIP account status", message, message_len);
  if (status_code) *status_code = info.status;
  // Any 2xx alone is not enough, as the answer to an unregistration is also a 2xx. Status 200 with
  // 300 seconds left gives 1; status 200 with expiry 0, or status 401, gives 0.
  if (registered)
    *registered = info.status >= 200 && info.status <= 299 && info.has_registration && info.expires > 0;
  copy_text(status_text, status_text_len, info.status_text);
  return 0;
}

}  // namespace
}  // namespace zelvora::sip

using namespace zelvora::sip;

// Checks the arguments on the calling thread, so bad input is refused without entering the SIP
// thread. No C++ exception may cross the C boundary, hence the catch-all here and in the functions
// below.
extern "C" int sip_register_line(int64_t line_id, const char* username, const char* password,
                                 const char* host, unsigned port, char* message,
                                 size_t message_len) {
  clear_text(message, message_len);
  try {
    if (sip_engine_started.load() != 1)
      return bridge_error(SIP_ERR_REGISTER_NOT_STARTED, "SIP engine is not started", message, message_len);
    if (line_id < 1) return bridge_error(SIP_ERR_REGISTER_LINE_ID, "Invalid line id", message, message_len);
    if (empty_text(username))
      return bridge_error(SIP_ERR_REGISTER_USERNAME, "SIP username is required", message, message_len);
    if (empty_text(password))
      return bridge_error(SIP_ERR_REGISTER_PASSWORD, "SIP password is required", message, message_len);
    if (empty_text(host))
      return bridge_error(SIP_ERR_REGISTER_HOST, "SIP host is required", message, message_len);
    if (port < 1 || port > 65535)
      return bridge_error(SIP_ERR_REGISTER_PORT, "Invalid SIP port", message, message_len);
    return on_sip_thread(
        [&] { return register_line(line_id, username, password, host, port, message, message_len); },
        message, message_len);
  } catch (...) {
    return format_sip_error(kErrInternal, "Unable to add SIP account", message, message_len);
  }
}

extern "C" int sip_unregister_line(int64_t line_id, char* message, size_t message_len) {
  clear_text(message, message_len);
  try {
    // A stopped engine holds no accounts, because stopping it resets the tables, so there is
    // nothing to undo.
    if (sip_engine_started.load() != 1) return 0;
    return on_sip_thread([&] { return unregister_line(line_id, message, message_len); }, message,
                         message_len);
  } catch (...) {
    return format_sip_error(kErrInternal, "Unable to unregister SIP account", message, message_len);
  }
}

extern "C" int sip_registration_status(int64_t line_id, int* registered, int* status_code,
                                       char* status_text, size_t status_text_len, char* message,
                                       size_t message_len) {
  clear_text(message, message_len);
  // The outputs get their defaults before any check, so each error path leaves "not registered", 0
  // and an empty text. Either pointer may be null.
  if (registered) *registered = 0;
  if (status_code) *status_code = 0;
  clear_text(status_text, status_text_len);
  try {
    if (sip_engine_started.load() != 1)
      return bridge_error(SIP_ERR_STATUS_NOT_STARTED, "SIP engine is not started", message, message_len);
    return on_sip_thread(
        [&] {
          return registration_status(line_id, registered, status_code, status_text,
                                     status_text_len, message, message_len);
        },
        message, message_len);
  } catch (...) {
    return format_sip_error(kErrInternal, "Unable to get SIP account status", message, message_len);
  }
}
