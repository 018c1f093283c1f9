/*
 * Answers the loopback server's requests in two stages. screen() judges the head and may refuse
 * it; handle() then sends an admitted request to a command call, a test event, a page file or an
 * event stream, while kind() tells the server which group a request takes its turn with. Calls,
 * test events and files produce one response each, but an event stream keeps its worker until the
 * peer leaves, a send fails or the server stops. Handlers run on several threads: the stream count
 * is atomic, and each stream has a queue with its own lock.
 */
#include "shell/loopback/bridge_routes.hh"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "shell/token.hh"

namespace zelvora::shell::loopback {

namespace {

constexpr auto kStreamWake = std::chrono::seconds(1);
constexpr int kKeepAliveEvery = 15;  // wake-ups without an event before a comment line
// The page runs with the bridge's token: no other page may show an answer in a frame.
constexpr std::string_view kNoFraming =
    "X-Frame-Options: DENY\r\nContent-Security-Policy: frame-ancestors 'none'\r\n";

HttpResponse json_response(const Json& value) {
  HttpResponse response;
  response.content_type = "application/json";
  response.body = page_json_text(value);
  return response;
}

// The events of one stream, handed from the emitting thread to the connection's thread.
struct StreamQueue {
  // Guards frames, which the emitting thread fills and the connection's thread empties. The
  // condition variable is the "any" kind because its wait can also take a stop token.
  std::mutex mutex;
  std::condition_variable_any wake;
  std::deque<std::string> frames;

  void push(const Json& data) {
    // The text is made before the lock is taken, which keeps the time under the lock short.
    std::string frame = "data: " + page_json_text(data) + "\n\n";
    {
      std::lock_guard lock(mutex);
      frames.push_back(std::move(frame));
    }
    wake.notify_one();
  }
};

// The command named by a page call, read without parsing the call: the page writes "cmd" as the
// first key, as plain text. Anything else gives nothing (the call is then sorted as a command).
std::optional<std::string_view> leading_command(std::string_view body) {
  auto skip_blanks = [&body] {
    while (!body.empty() && (body.front() == ' ' || body.front() == '\n' || body.front() == '\r' ||
                             body.front() == '\t')) {
      body.remove_prefix(1);
    }
  };
  auto take = [&body, &skip_blanks](std::string_view token) {
    skip_blanks();
    if (!body.starts_with(token)) return false;
    body.remove_prefix(token.size());
    return true;
  };
  // Blanks are allowed before each of these pieces, so {"cmd": "ping", "args": {}} gives ping,
  // while a body with "args" first gives nothing.
  if (!take("{") || !take("\"cmd\"") || !take(":") || !take("\"")) return std::nullopt;
  // Whichever comes first decides: a quote ends the name, but a backslash means an escaped name,
  // which cannot be returned as a plain view of the body.
  const auto end = body.find_first_of("\"\\");
  if (end == std::string_view::npos || body[end] != '"') return std::nullopt;
  return body.substr(0, end);
}

}  // namespace

std::string with_page_script(std::string_view html, std::string_view script) {
  std::string tag = "<script>" + std::string(script) + "</script>";
  std::string out(html);
  auto head = out.find("<head>");
  // The 6 is the length of "<head>", so the script lands right behind the tag; a page without that
  // exact tag gets it at the very start.
  out.insert(head == std::string::npos ? 0 : head + 6, tag);
  return out;
}

BridgeRoutes::BridgeRoutes(Shell& shell, std::span<const EmbeddedAsset> assets, BridgeOptions options)
    : shell_(shell),
      assets_(assets),
      options_(std::move(options)),
      page_script_(shell.page_script(PageTransport::loopback)) {}

bool BridgeRoutes::host_allowed(const HttpRequest& request) const {
  auto host = request.header("Host");
  return host && *host == "127.0.0.1:" + std::to_string(options_.port);
}

bool BridgeRoutes::token_ok(std::optional<std::string_view> given) const {
  return given && token_matches(options_.token, *given);
}

// An empty result lets the request in. The host is checked first, so a request under another name
// learns nothing about routes or tokens.
std::optional<HttpResponse> BridgeRoutes::screen(const HttpRequest& head) const {
  if (!host_allowed(head)) return text_response(403, "forbidden host");
  // With test hooks off, "/test/emit" is no route of its own: a POST to it falls through to the
  // 405 below, and a GET is treated as a page file.
  const bool posted_route = head.path == "/ipc" || (head.path == "/test/emit" && options_.test_hooks);
  if (posted_route) {
    if (head.method != "POST") return text_response(405, "method not allowed");
    if (!token_ok(head.header("X-Zelvora-Token"))) return text_response(401, "missing or wrong token");
    return std::nullopt;
  }
  if (head.path == "/events") {
    // The token is in the query here because a browser's EventSource cannot set request headers.
    if (!token_ok(head.query_param("token"))) return text_response(401, "missing or wrong token");
    if (head.method != "GET") return text_response(405, "method not allowed");
  }
  if (head.method != "GET" && head.method != "HEAD") return text_response(405, "method not allowed");
  // The POST routes have returned by now, so this covers page files and event streams.
  if (head.body_size > 0) return text_response(400, "this request takes no body");
  return std::nullopt;
}

// Calls return their lane's number from this same function, so lanes must stay clear of 16 to 18
// or they would share turns with another kind.
std::size_t BridgeRoutes::kind(const HttpRequest& request) {
  // Calls take the turns of their lane; streams, page files and test hooks one kind each.
  constexpr std::size_t kStreams = 16, kFiles = 17, kOther = 18;
  if (request.path == "/ipc") {
    // A command that cannot be read is sorted as the empty name; this affects its turn only, as
    // ipc() parses the body in full.
    return static_cast<std::size_t>(lane_of(leading_command(request.body).value_or("")));
  }
  if (request.path == "/events") return kStreams;
  return request.method == "GET" || request.method == "HEAD" ? kFiles : kOther;
}

bool BridgeRoutes::send(Connection& connection, HttpResponse response, bool keep_alive) const {
  // Set here for every single response, replacing what was there; stream_events() writes its own
  // head and adds the same lines itself.
  response.more_head = kNoFraming;
  return connection.send(response, keep_alive);
}

// The result says whether the connection may carry another request: the send must have worked and
// the client must want it kept. An event stream always gives false.
bool BridgeRoutes::handle(const HttpRequest& request, Connection& connection, std::stop_token stop) {
  if (request.method == "GET" && request.path == "/events") return stream_events(request, connection, stop);
  HttpResponse response = request.path == "/ipc" ? ipc(request, connection) : answer(request);
  return send(connection, std::move(response), request.keep_alive) && request.keep_alive;
}

HttpResponse BridgeRoutes::answer(const HttpRequest& request) {
  if (request.path == "/test/emit" && options_.test_hooks) return test_emit(request);
  return page_file(request);
}

// A command that fails still answers 200, with "ok" false and the error text; 400 is kept for a
// body that is not a call at all.
HttpResponse BridgeRoutes::ipc(const HttpRequest& request, const Connection& connection) {
  auto call = parse_page_call(request.body);
  if (!call) return text_response(400, call.error());
  Caller caller;
  if (auto page = request.header("X-Zelvora-Page")) caller.page_id = std::string(*page);
  // A peer that leaves (a reload, a closed tab) or a server that stops makes the caller gone, so
  // a long statement can end early; a call that lost its caller while it waited for its turn is
  // not run at all.
  caller.gone = connection.gone();
  // Run on this worker: the server's workers already take turns by the call's lane (kind).
  Result<Json> result = shell_.call_unless_gone(caller, call->name, call->args);
  HttpResponse response;
  response.content_type = "application/json";
  // The envelope is passed as text around the value, so the result need not be put into a second
  // Json object: 5 becomes {"ok":true,"value":5}.
  response.body = result ? page_json_text(*result, R"({"ok":true,"value":)", "}")
                         : page_json_text(Json(result.error()), R"({"ok":false,"error":)", "}");
  return response;
}

HttpResponse BridgeRoutes::test_emit(const HttpRequest& request) {
  Result<Json> parsed = parse_page_json(request.body);
  if (!parsed) return text_response(400, parsed.error());
  Json& body = *parsed;
  if (!body.is_object() || !body.contains("event") || !body["event"].is_string()) {
    return text_response(400, "expected {\"event\": NAME, \"payload\": ...}");
  }
  // A missing payload is emitted as null.
  shell_.app().emit(body["event"].get<std::string>(), body.value("payload", Json(nullptr)));
  return json_response(Json{{"ok", true}});
}

HttpResponse BridgeRoutes::page_file(const HttpRequest& request) const {
  auto file = serve_asset(assets_, request.path);
  if (!file) return text_response(404, "not found");
  HttpResponse response;
  response.content_type = file->content_type;
  // The script is added to HTML only, and the comparison has to come before the charset is
  // appended.
  if (response.content_type == "text/html") {
    response.content_type += "; charset=utf-8";
    response.body = with_page_script(file->bytes, page_script_);
  } else {
    response.body = std::move(file->bytes);
  }
  // The body is still built for HEAD, so that the length in the head is the one a GET would give.
  response.head_only = request.method == "HEAD";
  return response;
}

bool BridgeRoutes::stream_events(const HttpRequest& request, Connection& connection,
                                 std::stop_token stop) {
  // Counting first and testing after keeps two simultaneous requests from both taking the last
  // place. With 16 open, the next one raises the count to 17, is refused and takes its own step
  // back.
  if (++streams_ > kMaxStreams) {
    --streams_;
    send(connection, text_response(503, "too many event streams"), false);
    return false;
  }
  // Gives the place back however the function is left. It is declared after the refusal above,
  // which has already undone its count.
  struct Release {
    std::atomic<std::size_t>& count;
    ~Release() { --count; }
  } release{streams_};
  // Shared with the callback, so the queue outlives this function if the callback is still held or
  // running then.
  auto queue = std::make_shared<StreamQueue>();
  EventPlugin& events = shell_.events();
  std::string page_id = request.query_param("page").value_or("");
  std::uint64_t ticket = 0;
  // Without a page id the stream observes all events; with one it gets that page's subscriptions,
  // each frame naming the handler it is for.
  if (page_id.empty()) {
    ticket = events.observe([queue](std::string_view event, const Json& payload) {
      queue->push(Json{{"event", event}, {"payload", payload}});
    });
  } else {
    ticket = events.attach_page(page_id, [queue](std::int64_t handler, const Json& event) {
      queue->push(Json{{"event", event["event"]}, {"payload", event["payload"]}, {"id", event["id"]},
                       {"handler", handler}});
    });
  }
  // Sent after the subscription is in place, so an event emitted once the client sees the stream
  // open is already queued. There is no Content-Length, as the end is not known.
  bool open = connection.send(
      std::string("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n") +
      std::string(kNoFraming) + "Connection: keep-alive\r\n\r\n: open\n\n");
  int idle = 0;
  while (open && !stop.stop_requested()) {
    std::deque<std::string> frames;
    {
      std::unique_lock lock(queue->mutex);
      // Ends on a frame, on a stop request or after one second, whichever is first; the timeout is
      // what lets a quiet stream notice a closed peer.
      queue->wake.wait_for(lock, stop, kStreamWake, [&] { return !queue->frames.empty(); });
      // Taking all frames at once lets the sending happen without the lock, so a slow client does
      // not hold up the emitting thread.
      frames.swap(queue->frames);
    }
    // After the first failed send the remaining frames are skipped.
    for (const auto& frame : frames) open = open && connection.send(frame);
    if (!frames.empty()) {
      // Only quiet rounds count towards the keep-alive line, so it comes after about 15 seconds of
      // silence. A busy stream learns of a closed peer from a failed send instead.
      idle = 0;
    } else if (connection.peer_closed(0)) {
      open = false;
    } else if (++idle >= kKeepAliveEvery) {
      idle = 0;
      open = connection.send(": keep-alive\n\n");
    }
  }
  if (page_id.empty()) {
    events.stop_observing(ticket);
  } else {
    events.detach_page(page_id, ticket);
  }
  return false;
}

}  // namespace zelvora::shell::loopback
