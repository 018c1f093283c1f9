// The HTTP fetch plugin: the page's request and body ids, the scope check on every address that
// would be sent, and the redirect rules.
//
// Threads: calls arrive on the shell's workers; one mutex guards the id tables and is never held
// while a transfer runs, so fetch_cancel reaches a request that another worker is sending.
#include "shell/plugins/http_plugin.hh"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "lib/args.hh"
#include "shell/plugins/base64.hh"
#include "shell/plugins/http_scope.hh"
#include "shell/plugins/http_transfer.hh"

namespace zelvora::shell {

namespace {

constexpr std::uint64_t kDefaultRedirections = 10;

struct PendingRequest {
  HttpRequest request;
  std::uint64_t max_redirections = kDefaultRedirections;
  // Shared, so that send() can hold the flag without the lock while cancel() sets it through the
  // table.
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  bool sent = false;
};

DecodeError bad_arg(const std::string& key, const std::string& command, const std::string& why) {
  return DecodeError("invalid args `" + key + "` for command `" + command + "`: " + why);
}

// Passes only the characters HTTP allows in a method or header name, so a space, colon or line
// break cannot get into either; empty text fails.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// [[name, value], …]; names must be header tokens and values free of line breaks.
HeaderList headers_of(const Json& config) {
  HeaderList list;
  auto it = config.find("headers");
  if (it == config.end() || it->is_null()) return list;
  if (!it->is_array()) throw bad_arg("headers", "fetch", "expected a list of [name, value]");
  for (const Json& pair : *it) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      throw bad_arg("headers", "fetch", "expected a list of [name, value]");
    }
    auto name = pair[0].get<std::string>();
    auto value = pair[1].get<std::string>();
    // NUL needs its own search, because the "\r\n" literal is read as a C string, which ends at
    // its first NUL and so cannot list one.
    if (!is_token(name) || value.find_first_of("\r\n") != std::string::npos ||
        value.find('\0') != std::string::npos) {
      throw bad_arg("headers", "fetch", "invalid header " + name);
    }
    list.emplace_back(std::move(name), std::move(value));
  }
  return list;
}

Json headers_json(const HeaderList& headers) {
  Json list = Json::array();
  for (const auto& [name, value] : headers) list.push_back(Json::array({name, value}));
  return list;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the next request of a redirect looks like (the fetch rules): 303, and 301/302 after a POST,
// turn into a GET without body.
void follow(HttpRequest& request, long status, std::string url) {
  request.url = std::move(url);
  request.allow_http = request.url.starts_with("http://");
  // A POST answered with 302 becomes a GET, while a PUT answered with 302, or a POST answered with
  // 307, is sent again with its method and body. HEAD stays HEAD on a 303.
  const bool to_get = (status == 303 && request.method != "GET" && request.method != "HEAD") ||
                      ((status == 301 || status == 302) && request.method == "POST");
  if (!to_get) return;
  request.method = "GET";
  request.body.reset();
  // These headers describe the body just dropped. They are compared in lower case because header
  // names ignore case; the other headers go along to the next address.
  std::erase_if(request.headers, [](const auto& header) {
    std::string name = header.first;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "content-type" || name == "content-length";
  });
}

// A request passes through two tables: fetch() files it, once checked, under a new id; send()
// carries it out a single time and files the answer's body under another id; read_body() or
// drop_body() then removes that body, which is held until one of them is called.
class HttpPlugin final : public Plugin {
 public:
  HttpPlugin(std::string api_base, HttpLimits limits)
      : api_base_(std::move(api_base)), limits_(limits) {}

  std::string_view name() const override { return "http"; }

  std::optional<Result<Json>> call(std::string_view command, const Json& args,
                                   const Caller& caller) override {
    // Argument checks report by throwing DecodeError; here it becomes the failure text the page
    // receives.
    try {
      if (command == "fetch") return fetch(args);
      if (command == "fetch_send") return send(ArgReader(args, "fetch_send").i64("rid"), caller.gone);
      if (command == "fetch_read_body")
        return read_body(ArgReader(args, "fetch_read_body").i64("rid"));
      if (command == "fetch_cancel") return cancel(ArgReader(args, "fetch_cancel").i64("rid"));
      if (command == "fetch_cancel_body") {
        return drop_body(ArgReader(args, "fetch_cancel_body").i64("rid"));
      }
      return std::nullopt;
    } catch (const DecodeError& e) {
      return Result<Json>(fail(e.what()));
    }
  }

 private:
  Result<Json> fetch(const Json& args) {
    if (!args.is_object() || !args.contains("clientConfig")) {
      throw bad_arg("clientConfig", "fetch", "command fetch missing required key clientConfig");
    }
    const Json& config = args["clientConfig"];
    if (!config.is_object()) throw bad_arg("clientConfig", "fetch", "expected a map");
    ArgReader read(config, "fetch");
    PendingRequest pending;
    auto url = scoped_url(read.text("url"), api_base_);
    if (!url) return fail(url.error());
    pending.request.url = std::move(*url);
    pending.request.allow_http = pending.request.url.starts_with("http://");
    pending.request.method = read.optional_text("method").value_or("GET");
    // follow() compares with "GET", "HEAD" and "POST" exactly, so the method is stored in upper
    // case: "post" becomes "POST".
    for (char& c : pending.request.method)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!is_token(pending.request.method)) throw bad_arg("method", "fetch", "invalid method");
    pending.request.headers = headers_of(config);
    if (auto data = read.optional_text("data")) {
      // Empty `data` decodes to a present but empty body, which differs from no `data` at all.
      pending.request.body = base64_decode(*data);
      if (!pending.request.body) throw bad_arg("data", "fetch", "expected base64 text");
    }
    // The caller may shorten the limits, never lengthen them.
    const auto shorter = [](std::optional<std::uint64_t> asked, std::chrono::milliseconds limit) {
      // With a limit of 60000 ms, 5000 asked gives 5000, and 90000 or nothing asked gives 60000.
      // The comparison comes before the cast, so a huge asked number cannot wrap in `long`.
      const auto most = static_cast<std::uint64_t>(limit.count());
      return static_cast<long>(asked ? std::min(*asked, most) : most);
    };
    pending.request.connect_timeout_ms =
        shorter(read.optional_u64("connectTimeout"), limits_.connect);
    pending.request.timeout_ms = shorter(read.optional_u64("timeout"), limits_.overall);
    // The cast drops fractions of a second, so 1500 ms becomes 1; the floor of 1 keeps a limit
    // under a second from turning into 0.
    pending.request.stall_seconds = static_cast<long>(std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::seconds>(limits_.stall).count()));
    pending.max_redirections = read.optional_u64("maxRedirections").value_or(kDefaultRedirections);
    std::lock_guard lock(mutex_);
    // Request and body ids come from this one counter, so no number names both.
    const std::int64_t rid = next_rid_++;
    requests_.emplace(rid, std::move(pending));
    return Json(rid);
  }

  Result<Json> send(std::int64_t rid, std::stop_token gone) {
    HttpRequest request;
    std::uint64_t redirections_left = 0;
    std::shared_ptr<std::atomic<bool>> cancelled;
    {
      std::lock_guard lock(mutex_);
      auto it = requests_.find(rid);
      if (it == requests_.end() || it->second.sent) {
        return fail("no request with id " + std::to_string(rid));
      }
      // Marked rather than removed: a second fetch_send of this id fails, yet cancel() still finds
      // the entry during the transfer.
      it->second.sent = true;
      // A copy, because exchange() rewrites the address, method and headers on redirects with no
      // lock held.
      request = it->second.request;
      redirections_left = it->second.max_redirections;
      cancelled = it->second.cancelled;
    }
    auto answer = exchange(request, redirections_left, *cancelled, gone);
    std::lock_guard lock(mutex_);
    // Whether the exchange succeeded or failed, the request's id ends here; a later cancel() with
    // it finds nothing and leaves the body alone.
    requests_.erase(rid);
    if (!answer) return fail(answer.error());
    const std::int64_t body_rid = next_rid_++;
    Json reply{{"status", answer->status},
               {"statusText", answer->status_text},
               {"url", request.url},
               {"headers", headers_json(answer->headers)},
               {"rid", body_rid}};
    bodies_.emplace(body_rid, std::move(answer->body));
    return reply;
  }

  // Sends `request`, following redirects that stay inside the scope; `request.url` ends as the
  // address that answered.
  Result<HttpAnswer> exchange(HttpRequest& request, std::uint64_t redirections_left,
                              const std::atomic<bool>& cancelled, const std::stop_token& gone) {
    for (;;) {
      auto answer = perform(request, cancelled, gone);
      // When no redirects are left, the redirect answer itself is returned, not a failure: with
      // maxRedirections 1, the first 302 is followed and a second one goes to the page.
      if (!answer || !is_redirect(answer->status) || answer->redirect_url.empty() ||
          redirections_left == 0) {
        return answer;
      }
      auto next = scoped_url(answer->redirect_url, api_base_);
      if (!next) return fail(next.error());
      --redirections_left;
      follow(request, answer->status, std::move(*next));
    }
  }

  Result<Json> read_body(std::int64_t rid) {
    std::string body;
    {
      std::lock_guard lock(mutex_);
      auto it = bodies_.find(rid);
      if (it == bodies_.end()) return fail("no response body with id " + std::to_string(rid));
      // Moved out and erased under the lock, so of two reads of one id only one gets the body; the
      // encoding, slow for a large body, then runs without holding up other calls.
      body = std::move(it->second);
      bodies_.erase(it);
    }
    std::string text = base64_encode(body);
    body = std::string();  // gone before the answer's own copy is made
    return Json(std::move(text));
  }

  Result<Json> cancel(std::int64_t rid) {
    std::lock_guard lock(mutex_);
    // Only sets the flag, which exchange() hands to each perform(). It may come before fetch_send,
    // which then starts with the flag set. An unknown or finished id still answers null.
    if (auto it = requests_.find(rid); it != requests_.end()) it->second.cancelled->store(true);
    return Json(nullptr);
  }

  Result<Json> drop_body(std::int64_t rid) {
    std::lock_guard lock(mutex_);
    bodies_.erase(rid);
    return Json(nullptr);
  }

  // These two do not change after construction, so they are read without the lock; mutex_ guards
  // the counter and both tables.
  const std::string api_base_;
  const HttpLimits limits_;
  std::mutex mutex_;
  std::int64_t next_rid_ = 1;
  std::map<std::int64_t, PendingRequest> requests_;
  std::map<std::int64_t, std::string> bodies_;
};

}  // namespace

std::unique_ptr<Plugin> make_http_plugin(std::string api_base, HttpLimits limits) {
  return std::make_unique<HttpPlugin>(std::move(api_base), limits);
}

}  // namespace zelvora::shell
