/* The SIP engine bridge: a flat C interface over the SIP stack with a static table of 8 lines
 * (one account each) and 32 calls (at most one a line).
 *
 * Status: 0 success, one of the bridge's own negative codes below, or a nonzero stack status.
 * Message buffers: when given with a length above 0 they are emptied first; a failure writes one
 * NUL-terminated English text, cut to fit. Every out argument and buffer may be null.
 *
 * Threads: any thread may call these functions; each body runs on the engine's one SIP thread,
 * which also runs the stack handlers and calls the two shell callbacks. No exception crosses this
 * interface. */
#ifndef ZELVORA_SIP_BRIDGE_H
#define ZELVORA_SIP_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  SIP_MAX_LINES = 8,
  SIP_MAX_CALLS = 32,
};

/* Invite states. */
enum {
  SIP_INV_STATE_NULL = 0,
  SIP_INV_STATE_CALLING = 1,
  SIP_INV_STATE_INCOMING = 2,
  SIP_INV_STATE_EARLY = 3,
  SIP_INV_STATE_CONNECTING = 4,
  SIP_INV_STATE_CONFIRMED = 5,
  SIP_INV_STATE_DISCONNECTED = 6,
};

/* The bridge's own return codes. */
enum {
  SIP_ERR_REGISTER_NOT_STARTED = -1001,
  SIP_ERR_REGISTER_LINE_ID = -1002,
  SIP_ERR_REGISTER_USERNAME = -1003,
  SIP_ERR_REGISTER_PASSWORD = -1004,
  SIP_ERR_REGISTER_HOST = -1005,
  SIP_ERR_REGISTER_PORT = -1006,
  SIP_ERR_REGISTER_FULL = -1007,
  SIP_ERR_STATUS_NOT_STARTED = -1201,
  SIP_ERR_STATUS_NOT_LOADED = -1202,
  SIP_ERR_STATUS_INVALID_ACCOUNT = -1203,
  SIP_ERR_CALL_NOT_STARTED = -1301,
  SIP_ERR_CALL_DESTINATION = -1302,
  SIP_ERR_CALL_NOT_REGISTERED = -1303,
  SIP_ERR_CALL_LINE_BUSY = -1304,
  SIP_ERR_CALL_FULL = -1305,
  SIP_ERR_CALL_STATUS_NOT_STARTED = -1401,
  SIP_ERR_ANSWER_NOT_STARTED = -1501,
  SIP_ERR_ANSWER_NOT_FOUND = -1502,
};

typedef struct SipLineSlot {
  int32_t in_use;
  int64_t line_id;
  int32_t acc_id;
  char username[128];
  char host[256];
} SipLineSlot;

typedef struct SipCallSlot {
  int32_t in_use;
  int64_t line_id;
  int32_t call_id;
  int32_t ended;
  int32_t active;
  int32_t connected;
  int32_t media_active;
  int32_t state;
  char state_text[128];
  int32_t last_status;
  char last_status_text[256];
  int32_t duration_seconds;
} SipCallSlot;

/* Called on the SIP thread once an incoming call sits in a call slot and was answered 180. */
typedef void (*SipIncomingCallCallback)(int64_t line_id, int call_id, const char* remote_info,
                                        const char* local_info);
/* Called on the SIP thread when a call of a call slot reached DISCONNECTED. */
typedef void (*SipCallEndedCallback)(int64_t line_id, int call_id, int last_status,
                                     const char* last_status_text);

int sip_engine_start(char* message, size_t message_len);
int sip_engine_stop(void);
int sip_engine_is_started(void);

int sip_register_line(int64_t line_id, const char* username, const char* password,
                      const char* host, unsigned port, char* message, size_t message_len);
int sip_unregister_line(int64_t line_id, char* message, size_t message_len);
int sip_registration_status(int64_t line_id, int* registered, int* status_code, char* status_text,
                            size_t status_text_len, char* message, size_t message_len);

int sip_make_call(int64_t line_id, const char* destination, int* call_id, char* message,
                  size_t message_len);
int sip_answer_call(int64_t line_id, char* message, size_t message_len);
int sip_reject_call(int64_t line_id, char* message, size_t message_len);
int sip_hangup_call(int64_t line_id, char* message, size_t message_len);
int sip_call_status(int64_t line_id, int* call_id, int* active, int* connected, int* state,
                    char* state_text, size_t state_text_len, int* last_status,
                    char* last_status_text, size_t last_status_text_len, int* media_active,
                    int* duration_seconds, char* message, size_t message_len);

void sip_set_incoming_call_callback(SipIncomingCallCallback callback);
void sip_set_call_ended_callback(SipCallEndedCallback callback);

#ifdef __cplusplus
}
#endif

#endif
