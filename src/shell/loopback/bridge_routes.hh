// What the loopback server answers: the embedded page files (with the page interface script put
// in front of the page's own scripts) and the bridge:
//   POST /ipc      header X-Zelvora-Token, body {"cmd": NAME, "args": {...}}
//                  -> 200 {"ok": true, "value": V} | {"ok": false, "error": TEXT}
//   GET  /events?token=T[&page=ID]  server-sent events, one "data:" line per event
//                  {"event": NAME, "payload": P} (with "id" and "handler" for a page's own
//                  subscriptions; without a page id the stream sees every event once)
//   POST /test/emit {"event", "payload"}: a native emit, only when test hooks are on.
// Every request must carry Host 127.0.0.1:PORT (403 otherwise); bridge requests need the token
// (401 otherwise); only the bridge's POST routes take a body. These are checked on the head,
// before a byte of the body is read. Every answer forbids framing by another page (which would
// run with this page's token). Calls run on the server's workers, which take turns by the call's
// lane; a call whose connection closes before its answer is told its caller is gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "shell/assets.hh"
#include "shell/loopback/loopback_server.hh"
#include "shell/shell.hh"

namespace zelvora::shell::loopback {

struct BridgeOptions {
  std::string token;
  std::uint16_t port = 0;
  bool test_hooks = false;
};

class BridgeRoutes {
 public:
  BridgeRoutes(Shell& shell, std::span<const EmbeddedAsset> assets, BridgeOptions options);

  // The server's screen: the refusal of a request, decided on its head.
  std::optional<HttpResponse> screen(const HttpRequest& head) const;
  // The server's request kind: a call's lane (calls of a lane that hang leave the bridge's
  // workers to the others), event streams, page files.
  static std::size_t kind(const HttpRequest& request);
  // The server's request handler, for a request the screen let in.
  bool handle(const HttpRequest& request, Connection& connection, std::stop_token stop);

  // Event streams open at once; a page holds one, so this leaves room for many pages.
  static constexpr std::size_t kMaxStreams = 16;

 private:
  HttpResponse answer(const HttpRequest& request);
  HttpResponse ipc(const HttpRequest& request, const Connection& connection);
  HttpResponse test_emit(const HttpRequest& request);
  HttpResponse page_file(const HttpRequest& request) const;
  bool stream_events(const HttpRequest& request, Connection& connection, std::stop_token stop);
  bool host_allowed(const HttpRequest& request) const;
  bool token_ok(std::optional<std::string_view> given) const;
  bool send(Connection& connection, HttpResponse response, bool keep_alive) const;

  Shell& shell_;
  std::span<const EmbeddedAsset> assets_;
  BridgeOptions options_;
  std::string page_script_;
  std::atomic<std::size_t> streams_{0};
};

// `html` with `<script>script</script>` as the first element of its head.
std::string with_page_script(std::string_view html, std::string_view script);

}  // namespace zelvora::shell::loopback
