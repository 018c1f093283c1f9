// One HTTP exchange over libcurl (the only libcurl file is http_transfer.cc). Redirects are not
// followed here: the caller sees the 3xx answer with its resolved Location and decides.
//
// Threads: perform() blocks its calling thread (a worker) until the answer is in, the transfer
// fails, or `cancelled` becomes true or `gone` is requested (both seen within about a second);
// any number may run at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "lib/result.hh"

namespace zelvora::shell {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // already checked against the scope
  HeaderList headers;
  std::optional<std::string> body;
  long connect_timeout_ms = 0;
  long timeout_ms = 0;      // the whole exchange
  long stall_seconds = 0;   // fails when less than a byte a second arrives for this long
  bool allow_http = false;  // plain http, for a loopback base only
};

struct HttpAnswer {
  long status = 0;
  std::string status_text;
  HeaderList headers;
  std::string body;
  std::string redirect_url;  // absolute, empty when the answer names none
};

// Fails with "Request cancelled" or libcurl's description of the failure (a stall: "Operation
// too slow. ..."; the overall limit: "Operation timed out after ...").
Result<HttpAnswer> perform(const HttpRequest& request, const std::atomic<bool>& cancelled,
                           std::stop_token gone = {});

}  // namespace zelvora::shell
