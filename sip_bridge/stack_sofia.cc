// The only sofia-sip file: the SIP stack under the bridge, on one SIP thread running the
// library's event loop.
//
// Threads: the SIP thread owns the loop, the user agent, the accounts and the calls. Other
// threads reach it only through run_on_sip_thread (the library's task hand-off, which waits for
// the function to return). Media counters are atomics bumped on GStreamer's threads.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <sofia-sip/su.h>
#include <sofia-sip/su_wait.h>
#include <sofia-sip/nua.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sdp.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/sip_status.h>
#include <sofia-sip/soa_tag.h>
#include <sofia-sip/url.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sip_bridge/call_media.hh"
#include "sip_bridge/sdp_text.hh"
#include "sip_bridge/sip_bridge.h"
#include "sip_bridge/sip_stack.hh"
#include "sip_bridge/stack_log.hh"

namespace zelvora::sip {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxAccounts = 8;
constexpr int kMaxCalls = 32;
constexpr auto kShutdownWait = std::chrono::seconds(5);
constexpr su_duration_t kMediaPollMs = 100;

struct Account {
  AccountConfig config;
  nua_handle_t* handle = nullptr;
  AccountInfo info;
  bool challenge_answered = false;
  std::vector<std::string> allowed_sources;  // addresses of the registrar and the proxy
};

struct Call {
  int acc_id = -1;
  nua_handle_t* handle = nullptr;
  bool outgoing = false;
  bool answered = false;  // a final answer was sent (incoming)
  bool challenge_answered = false;
  int state = SIP_INV_STATE_NULL;
  int last_status = 0;
  std::string last_status_text;
  std::optional<Clock::time_point> connected_at;
  std::string remote_info;
  std::string local_info;
  std::string local_address;
  std::unique_ptr<CallMedia> media;
  MediaTarget target;
  bool peer_wants_srtp = false;
  bool media_flowing = false;
};

struct Stack {
  std::thread thread;
  su_root_t* root = nullptr;
  nua_t* nua = nullptr;
  su_timer_t* media_timer = nullptr;
  su_task_r task;
  StackHandlers handlers;
  std::map<int, Account> accounts;
  std::map<int, Call> calls;
  int next_call_id = 0;
  std::mutex m;
  std::condition_variable cv;
  bool root_ready = false;
  bool shut_down = false;
};

// The one stack of the process (the engine is process-wide by contract).
std::unique_ptr<Stack>& the_stack() {
  static std::unique_ptr<Stack> stack;
  return stack;
}

// Where to bind: every interface and a port the system picks, unless ZELVORA_SIP_BIND names
// "address" or "address:port" (tests pin the loopback address so nothing leaves it).
struct BindPoint {
  std::string address;  // empty: every interface
  std::string port = "*";
};

BindPoint bind_point() {
  BindPoint b;
  const char* v = std::getenv("ZELVORA_SIP_BIND");
  if (!v || !*v) return b;
  const std::string text = v;
  const std::size_t colon = text.find(':');
  b.address = text.substr(0, colon);
  if (colon != std::string::npos && colon + 1 < text.size()) b.port = text.substr(colon + 1);
  return b;
}

std::string bind_address() { return bind_point().address; }

// The local address that packets to `host` leave from: connecting a UDP socket sends nothing.
std::string local_address_toward(const std::string& host) {
  const std::string bound = bind_address();
  if (!bound.empty()) return bound;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  std::string result = "127.0.0.1";
  if (getaddrinfo(host.c_str(), "5060", &hints, &found) != 0 || !found) return result;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd >= 0) {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (connect(fd, found->ai_addr, found->ai_addrlen) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
      char text[INET_ADDRSTRLEN];
      if (inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) result = text;
    }
    close(fd);
  }
  freeaddrinfo(found);
  return result;
}

std::vector<std::string> addresses_of(const std::string& host) {
  std::vector<std::string> out;
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return out;
  for (addrinfo* a = found; a; a = a->ai_next) {
    char text[NI_MAXHOST];
    if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
      out.emplace_back(text);
  }
  freeaddrinfo(found);
  return out;
}

std::string host_of_uri(const std::string& uri) {
  su_home_t home[1] = {SU_HOME_INIT(home)};
  std::string host;
  if (url_t* u = url_make(home, uri.c_str()); u && u->url_host) host = u->url_host;
  su_home_deinit(home);
  return host;
}

bool valid_sip_uri(const std::string& uri) {
  su_home_t home[1] = {SU_HOME_INIT(home)};
  url_t* u = url_make(home, uri.c_str());
  const bool ok = u && (u->url_type == url_sip || u->url_type == url_sips) && u->url_host &&
                  *u->url_host;
  su_home_deinit(home);
  return ok;
}

// The initial route of the account's requests: "<proxy>" for its outbound proxy, else empty.
std::string initial_route(const AccountConfig& config) {
  return config.outbound_proxy.empty() ? "" : "<" + config.outbound_proxy + ">";
}

// Codes of 900 and above are the library's own; the page only ever sees SIP codes.
int sip_code_of(int status) { return status >= 900 ? 500 : status; }
// The phrase that goes with sip_code_of(status).
std::string sip_phrase_of(int status, const char* phrase) {
  return status >= 900 ? sip_status_phrase(500) : (phrase ? phrase : "");
}

// "Digest:\"realm\":user:password" for the challenge's realm; wiped by the caller after use.
std::string digest_answer(const msg_auth_t* challenge, const AccountConfig& config) {
  if (!challenge || !challenge->au_scheme) return {};
  std::string realm = "\"\"";
  if (const char* r = msg_params_find(challenge->au_params, "realm=")) realm = r;
  return std::string(challenge->au_scheme) + ":" + realm + ":" + config.username + ":" +
         config.password;
}

void wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

// Answers a digest challenge once; false when it was answered already or cannot be.
bool answer_challenge(nua_handle_t* nh, const sip_t* sip, const AccountConfig& config,
                      bool& answered) {
  if (answered || !sip) return false;
  const msg_auth_t* challenge =
      sip->sip_www_authenticate ? sip->sip_www_authenticate : sip->sip_proxy_authenticate;
  std::string credentials = digest_answer(challenge, config);
  if (credentials.empty()) return false;
  answered = true;
  nua_authenticate(nh, NUTAG_AUTH(credentials.c_str()), TAG_END());
  wipe(credentials);
  return true;
}

std::string name_addr_text(const sip_addr_t* a) {
  if (!a) return {};
  su_home_t home[1] = {SU_HOME_INIT(home)};
  std::string text;
  if (char* u = url_as_string(home, a->a_url)) text = std::string("<") + u + ">";
  su_home_deinit(home);
  if (a->a_display && *a->a_display) text = std::string(a->a_display) + " " + text;
  return text;
}

const sdp_media_t* audio_of(const sdp_session_t* s) {
  for (const sdp_media_t* m = s ? s->sdp_media : nullptr; m; m = m->m_next)
    if (m->m_type == sdp_media_audio) return m;
  return nullptr;
}

// The stream's first codec that we support becomes the call's.
void take_codec(Call& call, const sdp_media_t* m) {
  for (const sdp_rtpmap_t* r = m ? m->m_rtpmaps : nullptr; r; r = r->rm_next)
    if (const Codec* codec = find_codec(r->rm_encoding ? r->rm_encoding : "", r->rm_rate)) {
      call.target.codec = codec;
      call.target.payload_type = r->rm_pt;
      return;
    }
}

void take_remote_sdp(Call& call, const sdp_session_t* remote) {
  const sdp_media_t* m = audio_of(remote);
  if (!m || m->m_port == 0) return;
  const sdp_connection_t* c = m->m_connections ? m->m_connections : remote->sdp_connection;
  if (!c || !c->c_address) return;
  call.target.address = c->c_address;
  call.target.port = static_cast<int>(m->m_port);
  call.peer_wants_srtp = m->m_proto == sdp_proto_srtp;
  call.target.receive_key.reset();
  for (const sdp_attribute_t* a = m->m_attributes; a; a = a->a_next)
    if (a->a_name && std::strcmp(a->a_name, "crypto") == 0 && a->a_value)
      if (auto key = parse_crypto(a->a_value)) {
        call.target.receive_key = key;
        break;
      }
  if (call.outgoing) take_codec(call, m);  // the answer's first codec is the one agreed
}

void take_local_sdp(Call& call, const sdp_session_t* local) {
  if (!call.outgoing) take_codec(call, audio_of(local));
}

// The next call id; after INT32_MAX the numbering starts again at 0.
int take_call_id(Stack& s) {
  const int id = s.next_call_id;
  s.next_call_id = id == INT32_MAX ? 0 : id + 1;
  return id;
}

Call* call_of(Stack& s, nua_handle_t* nh, int* id) {
  for (auto& [call_id, call] : s.calls)
    if (call.handle == nh) {
      *id = call_id;
      return &call;
    }
  return nullptr;
}

Account* account_of(Stack& s, nua_handle_t* nh) {
  for (auto& [acc_id, acc] : s.accounts)
    if (acc.handle == nh) return &acc;
  return nullptr;
}

void set_state(Call& call, int invite_state) {
  if (invite_state >= 0) call.state = invite_state;
}

// The call's audio stops here, and its status says so from now on.
void drop_media(Call& call) {
  call.media.reset();
  call.media_flowing = false;
}

void end_call(Stack& s, int call_id) {
  auto it = s.calls.find(call_id);
  if (it == s.calls.end()) return;
  drop_media(it->second);
  it->second.state = SIP_INV_STATE_DISCONNECTED;
  if (s.handlers.on_call_state) s.handlers.on_call_state(call_id);
  nua_handle_t* nh = it->second.handle;
  s.calls.erase(call_id);
  nua_handle_destroy(nh);
}

void on_register_reply(Stack& s, int status, const char* phrase, nua_handle_t* nh,
                       const sip_t* sip) {
  Account* acc = account_of(s, nh);
  if (!acc || status < 200) return;
  if ((status == 401 || status == 407) &&
      answer_challenge(nh, sip, acc->config, acc->challenge_answered))
    return;
  acc->info.status = sip_code_of(status);
  acc->info.status_text = sip_phrase_of(status, phrase);
  acc->info.expires = 0;
  if (status >= 200 && status < 300) {
    acc->challenge_answered = false;  // a refresh may be challenged afresh
    if (sip && sip->sip_expires) acc->info.expires = static_cast<int>(sip->sip_expires->ex_delta);
    for (const sip_contact_t* c = sip ? sip->sip_contact : nullptr; c; c = c->m_next)
      if (c->m_expires) acc->info.expires = std::atoi(c->m_expires);
  }
  acc->info.has_registration = acc->info.expires > 0;
}

// Finds the account an INVITE is for: its user and a source that is the account's registrar or
// proxy. Sets `known_source` when any account allows the source.
int account_for_invite(Stack& s, const sip_t* sip, bool& known_source) {
  known_source = false;
  if (!sip || !sip->sip_request || !sip->sip_via) return -1;
  const char* source = sip->sip_via->v_received ? sip->sip_via->v_received : sip->sip_via->v_host;
  const char* user = sip->sip_request->rq_url->url_user;
  for (auto& [acc_id, acc] : s.accounts) {
    bool allowed = false;
    for (const std::string& a : acc.allowed_sources) allowed = allowed || (source && a == source);
    if (!allowed) continue;
    known_source = true;
    if (user && acc.config.username == user) return acc_id;
  }
  return -1;
}

void on_invite(Stack& s, nua_handle_t* nh, const sip_t* sip, tagi_t tags[]) {
  bool known_source = false;
  const int acc_id = account_for_invite(s, sip, known_source);
  if (!known_source) {
    nua_respond(nh, 403, sip_403_Forbidden, TAG_END());
    return;  // the handle is destroyed when the library reports it terminated
  }
  if (static_cast<int>(s.calls.size()) >= kMaxCalls) {
    nua_respond(nh, 486, sip_486_Busy_here, TAG_END());
    return;
  }
  const int call_id = take_call_id(s);
  Call& call = s.calls[call_id];
  call.acc_id = acc_id;
  call.handle = nh;
  call.state = SIP_INV_STATE_INCOMING;
  call.remote_info = name_addr_text(sip ? sip->sip_from : nullptr);
  call.local_info = name_addr_text(sip ? sip->sip_to : nullptr);
  const char* source = sip && sip->sip_via ? sip->sip_via->v_host : "127.0.0.1";
  call.local_address = local_address_toward(source ? source : "127.0.0.1");
  call.media = CallMedia::create(call.local_address);
  const sdp_session_t* remote = nullptr;
  tl_gets(tags, SOATAG_REMOTE_SDP_REF(remote), TAG_END());
  if (remote) take_remote_sdp(call, remote);
  if (s.handlers.on_incoming_call) s.handlers.on_incoming_call(acc_id, call_id);
}

void on_call_state_event(Stack& s, int status, const char* phrase, nua_handle_t* nh,
                         tagi_t tags[]) {
  int call_id = -1;
  Call* call = call_of(s, nh, &call_id);
  int ua_state = -1;
  const sdp_session_t* remote = nullptr;
  const sdp_session_t* local = nullptr;
  tl_gets(tags, NUTAG_CALLSTATE_REF(ua_state), SOATAG_REMOTE_SDP_REF(remote),
          SOATAG_LOCAL_SDP_REF(local), TAG_END());
  if (!call) {
    if (ua_state == nua_callstate_terminated) nua_handle_destroy(nh);  // a refused INVITE
    return;
  }
  if (remote) take_remote_sdp(*call, remote);
  if (local) take_local_sdp(*call, local);
  if (ua_state == nua_callstate_terminated && status < 300) {
    // A BYE ended it (ours or theirs), unless a refusal came first.
    if (call->last_status < 300) {
      call->last_status = 200;
      call->last_status_text = "Normal call clearing";
    }
  } else if (status >= 100) {
    call->last_status = sip_code_of(status);
    call->last_status_text = sip_phrase_of(status, phrase);
  }
  if (ua_state == nua_callstate_terminated) {
    end_call(s, call_id);
    return;
  }
  set_state(*call, invite_state_of(ua_state));
  if (ua_state == nua_callstate_ready && !call->connected_at) {
    call->connected_at = Clock::now();
    if (call->media && !call->media->start(call->target))
      std::fprintf(stderr, "zelvora sip: call %d has no usable audio in its SDP\n", call_id);
  }
  if (s.handlers.on_call_state) s.handlers.on_call_state(call_id);
}

void on_invite_reply(Stack& s, int status, nua_handle_t* nh, const sip_t* sip) {
  int call_id = -1;
  Call* call = call_of(s, nh, &call_id);
  if (!call || (status != 401 && status != 407)) return;
  auto acc = s.accounts.find(call->acc_id);
  if (acc != s.accounts.end()) answer_challenge(nh, sip, acc->second.config, call->challenge_answered);
}

void on_event(nua_event_t event, int status, char const* phrase, nua_t*, nua_magic_t* magic,
              nua_handle_t* nh, nua_hmagic_t*, sip_t const* sip, tagi_t tags[]) {
  Stack& s = *static_cast<Stack*>(magic);
  try {
    switch (event) {
      case nua_r_register: on_register_reply(s, status, phrase, nh, sip); break;
      case nua_r_unregister:
        if (status >= 200 && !account_of(s, nh)) nua_handle_destroy(nh);
        break;
      case nua_i_invite: on_invite(s, nh, sip, tags); break;
      case nua_r_invite: on_invite_reply(s, status, nh, sip); break;
      case nua_i_state: on_call_state_event(s, status, phrase, nh, tags); break;
      case nua_r_shutdown:
        if (status >= 200) {
          {
            std::lock_guard lock(s.m);
            s.shut_down = true;
          }
          s.cv.notify_all();
          su_root_break(s.root);
        }
        break;
      default: break;
    }
  } catch (...) {
    // A handler failure drops that event; the stack goes on.
    std::fprintf(stderr, "zelvora sip: an event handler failed; the event was dropped\n");
  }
}

void poll_media(su_root_magic_t*, su_timer_t* timer, su_timer_arg_t* arg) {
  Stack& s = *static_cast<Stack*>(arg);
  su_timer_set(timer, poll_media, arg);  // again in kMediaPollMs
  std::vector<int> now_flowing;
  for (auto& [call_id, call] : s.calls)
    if (!call.media_flowing && call.media && call.media->packets_sent() > 0 &&
        call.media->packets_received() > 0) {
      call.media_flowing = true;
      now_flowing.push_back(call_id);
    }
  for (int call_id : now_flowing)
    if (s.handlers.on_call_media_state) s.handlers.on_call_media_state(call_id);
}

int trampoline(void* arg) {
  const auto& body = *static_cast<const std::function<Status()>*>(arg);
  try {
    return body();
  } catch (...) {
    return kErrInternal;
  }
}

Call* live_call(int call_id) {
  auto& s = the_stack();
  if (!s) return nullptr;
  auto it = s->calls.find(call_id);
  return it == s->calls.end() ? nullptr : &it->second;
}

}  // namespace

std::string stack_error_text(Status status) {
  switch (status) {
    case kErrThread: return "Unable to start the SIP thread";
    case kErrRoot: return "Unable to create the SIP event loop";
    case kErrTransport: return "Unable to open the SIP UDP transport";
    case kErrNotRunning: return "The SIP stack is not running";
    case kErrInvalidAccount: return "Invalid account";
    case kErrTooManyAccounts: return "Too many accounts";
    case kErrInvalidCall: return "Invalid call";
    case kErrTooManyCalls: return "Too many calls";
    case kErrInvalidUri: return "Invalid SIP URI";
    case kErrInvalidState: return "Invalid operation for the call state";
    case kErrMedia: return "The media library could not be initialised";
    case kErrInternal: return "Internal error in the SIP stack";
    default: return "Unknown error " + std::to_string(status);
  }
}

int invite_state_of(int ua_call_state) {
  switch (ua_call_state) {
    case nua_callstate_init: return SIP_INV_STATE_NULL;
    case nua_callstate_authenticating:
    case nua_callstate_calling: return SIP_INV_STATE_CALLING;
    case nua_callstate_received: return SIP_INV_STATE_INCOMING;
    case nua_callstate_proceeding:
    case nua_callstate_early: return SIP_INV_STATE_EARLY;
    case nua_callstate_completing:
    case nua_callstate_completed: return SIP_INV_STATE_CONNECTING;
    case nua_callstate_ready: return SIP_INV_STATE_CONFIRMED;
    case nua_callstate_terminated: return SIP_INV_STATE_DISCONNECTED;
    default: return -1;  // terminating: the call keeps its state until it is over
  }
}

const char* invite_state_name(int invite_state) {
  static const char* const names[] = {"NULL",       "CALLING",   "INCOMING",    "EARLY",
                                      "CONNECTING", "CONFIRMED", "DISCONNECTED"};
  return invite_state >= 0 && invite_state <= 6 ? names[invite_state] : "";
}

Status stack_create() {
  auto& s = the_stack();
  if (s) return kSuccess;
  if (su_init() != 0) return kErrRoot;
  auto fresh = std::make_unique<Stack>();
  su_task_init(fresh->task);
  Stack* raw = fresh.get();
  try {
    raw->thread = std::thread([raw] {
      su_root_t* root = su_root_create(nullptr);
      {
        std::lock_guard lock(raw->m);
        raw->root = root;
        if (root) su_task_copy(raw->task, su_root_task(root));
        raw->root_ready = true;
      }
      raw->cv.notify_all();
      if (!root) return;
      su_root_run(root);
      if (raw->media_timer) su_timer_destroy(raw->media_timer);
      raw->media_timer = nullptr;
      for (auto& [id, call] : raw->calls) drop_media(call);
      raw->calls.clear();
      raw->accounts.clear();
      if (raw->nua) nua_destroy(raw->nua);
      raw->nua = nullptr;
      su_task_deinit(raw->task);
      su_root_destroy(root);
    });
  } catch (...) {
    su_deinit();
    return kErrThread;
  }
  {
    std::unique_lock lock(raw->m);
    raw->cv.wait(lock, [raw] { return raw->root_ready; });
  }
  if (!raw->root) {
    raw->thread.join();
    su_deinit();
    return kErrRoot;
  }
  s = std::move(fresh);
  return kSuccess;
}

Status run_on_sip_thread(const std::function<Status()>& body) {
  auto& s = the_stack();
  if (!s || !s->root) return kErrNotRunning;
  if (std::this_thread::get_id() == s->thread.get_id()) return body();
  int result = kErrInternal;
  if (su_task_execute(s->task, trampoline, const_cast<std::function<Status()>*>(&body), &result) != 0)
    return kErrNotRunning;
  return result;
}

Status stack_init(const StackHandlers& handlers) {
  auto& s = the_stack();
  if (!s) return kErrNotRunning;
  s->handlers = handlers;
  if (!media_library_ready()) return kErrMedia;
  return run_on_sip_thread([]() -> Status {
    install_stack_log();
    return kSuccess;
  });
}

Status stack_transport_create() {
  return run_on_sip_thread([]() -> Status {
    Stack& s = *the_stack();
    const BindPoint bind = bind_point();
    const std::string url = "sip:" + (bind.address.empty() ? std::string("*") : bind.address) +
                            ":" + bind.port + ";transport=udp";
    s.nua = nua_create(s.root, on_event, &s, NUTAG_URL(url.c_str()),
                       NUTAG_OUTBOUND("no-options-keepalive no-validate no-natify"),
                       NUTAG_AUTOANSWER(0), SIPTAG_USER_AGENT_STR("ZELVORA POS"), TAG_END());
    return s.nua ? kSuccess : kErrTransport;
  });
}

Status stack_start() {
  return run_on_sip_thread([]() -> Status {
    Stack& s = *the_stack();
    s.media_timer = su_timer_create(su_root_task(s.root), kMediaPollMs);
    if (!s.media_timer) return kErrInternal;
    su_timer_set(s.media_timer, poll_media, &s);
    return kSuccess;
  });
}

void stack_hangup_all() {
  run_on_sip_thread([]() -> Status {
    std::vector<int> ids;
    for (const auto& [id, call] : the_stack()->calls) ids.push_back(id);
    for (int id : ids) call_hangup(id, 0);
    return kSuccess;
  });
}

void stack_destroy() {
  auto& s = the_stack();
  if (!s) return;
  Stack* raw = s.get();
  const Status asked = run_on_sip_thread([raw]() -> Status {
    // Media goes first: the shutdown sends the BYEs but reports no call as terminated.
    for (auto& [id, call] : raw->calls) drop_media(call);
    if (raw->nua) nua_shutdown(raw->nua);
    else su_root_break(raw->root);
    return kSuccess;
  });
  if (asked == kSuccess && raw->nua) {
    std::unique_lock lock(raw->m);
    if (!raw->cv.wait_for(lock, kShutdownWait, [raw] { return raw->shut_down; })) {
      lock.unlock();
      run_on_sip_thread([raw]() -> Status {
        su_root_break(raw->root);
        return kSuccess;
      });
    }
  }
  if (raw->thread.joinable()) raw->thread.join();
  s.reset();
  su_deinit();
}

Status acc_add(const AccountConfig& config, int* acc_id) {
  Stack& s = *the_stack();
  if (static_cast<int>(s.accounts.size()) >= kMaxAccounts) return kErrTooManyAccounts;
  if (!valid_sip_uri(config.id_uri) || !valid_sip_uri(config.registrar_uri)) return kErrInvalidUri;
  int id = 0;
  while (s.accounts.count(id)) ++id;
  Account acc;
  acc.config = config;
  acc.allowed_sources = addresses_of(host_of_uri(config.registrar_uri));
  if (!config.outbound_proxy.empty())
    for (std::string& a : addresses_of(host_of_uri(config.outbound_proxy)))
      acc.allowed_sources.push_back(std::move(a));
  const std::string route = initial_route(config);
  acc.handle = nua_handle(s.nua, nullptr, SIPTAG_TO_STR(config.id_uri.c_str()),
                          SIPTAG_FROM_STR(config.id_uri.c_str()),
                          TAG_IF(!route.empty(), NUTAG_INITIAL_ROUTE_STR(route.c_str())), TAG_END());
  if (!acc.handle) return kErrInternal;
  nua_register(acc.handle, NUTAG_REGISTRAR(URL_STRING_MAKE(config.registrar_uri.c_str())),
               NUTAG_M_USERNAME(config.username.c_str()), SIPTAG_EXPIRES_STR("300"), TAG_END());
  s.accounts.emplace(id, std::move(acc));
  *acc_id = id;
  return kSuccess;
}

Status acc_del(int acc_id) {
  Stack& s = *the_stack();
  auto it = s.accounts.find(acc_id);
  if (it == s.accounts.end()) return kErrInvalidAccount;
  nua_handle_t* nh = it->second.handle;
  wipe(it->second.config.password);
  s.accounts.erase(it);
  // The handle lives on until the server has answered the removal.
  nua_unregister(nh, TAG_END());
  return kSuccess;
}

bool acc_is_valid(int acc_id) {
  auto& s = the_stack();
  return s && s->accounts.count(acc_id) > 0;
}

Status acc_get_info(int acc_id, AccountInfo* info) {
  Stack& s = *the_stack();
  auto it = s.accounts.find(acc_id);
  if (it == s.accounts.end()) return kErrInvalidAccount;
  *info = it->second.info;
  return kSuccess;
}

Status call_make_call(int acc_id, const std::string& target_uri, int* call_id) {
  Stack& s = *the_stack();
  auto acc = s.accounts.find(acc_id);
  if (acc == s.accounts.end()) return kErrInvalidAccount;
  if (!valid_sip_uri(target_uri)) return kErrInvalidUri;
  if (static_cast<int>(s.calls.size()) >= kMaxCalls) return kErrTooManyCalls;
  Call call;
  call.acc_id = acc_id;
  call.outgoing = true;
  call.local_address = local_address_toward(host_of_uri(target_uri));
  call.media = CallMedia::create(call.local_address);
  if (!call.media) return kErrMedia;
  const std::string route = initial_route(acc->second.config);
  call.handle = nua_handle(s.nua, nullptr, NUTAG_URL(target_uri.c_str()),
                           SIPTAG_TO_STR(target_uri.c_str()),
                           SIPTAG_FROM_STR(acc->second.config.id_uri.c_str()),
                           TAG_IF(!route.empty(), NUTAG_INITIAL_ROUTE_STR(route.c_str())), TAG_END());
  if (!call.handle) return kErrInternal;
  call.state = SIP_INV_STATE_CALLING;
  call.remote_info = "<" + target_uri + ">";
  call.local_info = "<" + acc->second.config.id_uri + ">";
  const std::string sdp = audio_sdp(call.local_address, call.media->local_port(), std::nullopt);
  nua_invite(call.handle, NUTAG_M_USERNAME(acc->second.config.username.c_str()),
             SOATAG_USER_SDP_STR(sdp.c_str()), SOATAG_RTP_SELECT(1), TAG_END());
  const int id = take_call_id(s);
  s.calls.emplace(id, std::move(call));
  *call_id = id;
  return kSuccess;
}

Status call_answer(int call_id, int code) {
  Call* call = live_call(call_id);
  if (!call) return kErrInvalidCall;
  if (call->outgoing || call->answered) return kErrInvalidState;
  const char* phrase = sip_status_phrase(code);
  if (!phrase) phrase = "";
  call->last_status = code;
  call->last_status_text = phrase;
  if (code < 200) {
    nua_respond(call->handle, code, phrase, TAG_END());
    return kSuccess;
  }
  call->answered = true;
  if (code >= 300) {
    nua_respond(call->handle, code, phrase, TAG_END());
    return kSuccess;
  }
  if (!call->media) return kErrMedia;
  std::optional<SrtpKey> key;
  if (call->peer_wants_srtp && call->target.receive_key) {
    key = new_srtp_key();
    key->tag = call->target.receive_key->tag;
    call->target.send_key = key;
  }
  const std::string sdp = audio_sdp(call->local_address, call->media->local_port(), key);
  nua_respond(call->handle, code, phrase, SOATAG_USER_SDP_STR(sdp.c_str()), SOATAG_RTP_SELECT(1),
              TAG_END());
  return kSuccess;
}

Status call_hangup(int call_id, int code) {
  Call* call = live_call(call_id);
  if (!call) return kErrInvalidCall;
  if (!call->outgoing && !call->answered) {
    return call_answer(call_id, code ? code : 603);
  }
  if (call->state == SIP_INV_STATE_CONFIRMED || call->state == SIP_INV_STATE_CONNECTING || !call->outgoing)
    nua_bye(call->handle, TAG_END());
  else
    nua_cancel(call->handle, TAG_END());
  return kSuccess;
}

bool call_is_active(int call_id) {
  const Call* call = live_call(call_id);
  return call && call->state != SIP_INV_STATE_DISCONNECTED;
}

Status call_get_info(int call_id, CallInfo* info) {
  const Call* call = live_call(call_id);
  if (!call) return kErrInvalidCall;
  info->acc_id = call->acc_id;
  info->state = call->state;
  info->state_text = invite_state_name(call->state);
  info->last_status = call->last_status;
  info->last_status_text = call->last_status_text;
  info->media_status = call->media_flowing ? MediaStatus::active : MediaStatus::none;
  info->connect_duration_s =
      call->connected_at
          ? static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - *call->connected_at).count())
          : 0;
  info->remote_info = call->remote_info;
  info->local_info = call->local_info;
  return kSuccess;
}

}  // namespace zelvora::sip
